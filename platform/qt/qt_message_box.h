#pragma once

#include <string_view>

#include <QMessageBox>

#include "platform/message_box.h"

namespace orvane {

// A modal QMessageBox over owner with the exact text (plain, never read as markup) and
// caption, the icon and buttons of style, and its default button: Yes for the Yes/No
// question, Cancel for the Yes/No/Cancel question. Escape and the close box give Cancel
// where there is one and OK in a box with only OK; the Yes/No question has neither and stays
// open until Yes or No is pressed.
MessageAnswer showMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                             MessageStyle style);

// The Qt button that stands for an answer.
QMessageBox::StandardButton standardButton(MessageAnswer answer);

} // namespace orvane
