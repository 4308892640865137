#include "qt_message_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "qt_text.h"

namespace orvane {

namespace {

// Keeps a question without a Cancel button open until one of its buttons is pressed: Escape
// and the close box would otherwise answer No, and "No" to "Do you want to save?" closes the
// program without saving.
class AnswerRequired final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

QMessageBox::Icon iconOf(MessageStyle style)
{
    switch (style) {
    case MessageStyle::OkExclamation:
        return QMessageBox::Warning;
    case MessageStyle::YesNoQuestion:
    case MessageStyle::YesNoCancelQuestion:
        return QMessageBox::Question;
    case MessageStyle::Ok:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QMessageBox::StandardButton standardButton(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MessageAnswer showMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                             MessageStyle style)
{
    QMessageBox box(owner);
    box.setWindowTitle(toQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));

    const MessageButtons buttons = messageButtons(style);
    box.setIcon(iconOf(style));
    QMessageBox::StandardButtons shown;
    for (std::size_t i = 0; i < buttons.count; ++i)
        shown |= standardButton(buttons.buttons[i]);
    box.setStandardButtons(shown);
    box.setDefaultButton(standardButton(buttons.defaultButton));
    AnswerRequired answerRequired;
    if (!buttons.escape) {
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
        box.installEventFilter(&answerRequired);
    } else {
        box.setEscapeButton(standardButton(*buttons.escape));
    }

    box.exec();
    // A box closed without a button (the close box, Escape) answers with its escape button.
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == nullptr)
        return buttons.escape.value_or(MessageAnswer::Ok);
    switch (box.standardButton(clicked)) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        return MessageAnswer::Ok;
    }
}

} // namespace orvane
