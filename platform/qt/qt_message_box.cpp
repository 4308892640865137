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

} // namespace

MessageAnswer showMessageBox(QWidget* owner, std::string_view text, std::string_view caption,
                             MessageStyle style)
{
    QMessageBox box(owner);
    box.setWindowTitle(toQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));

    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    QMessageBox::StandardButton escapeButton = QMessageBox::Ok;
    switch (style) {
    case MessageStyle::Ok:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageStyle::OkExclamation:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageStyle::YesNoQuestion:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        defaultButton = QMessageBox::Yes;
        escapeButton = QMessageBox::NoButton;
        break;
    case MessageStyle::YesNoCancelQuestion:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        defaultButton = QMessageBox::Cancel;
        escapeButton = QMessageBox::Cancel;
        break;
    }
    box.setDefaultButton(defaultButton);
    AnswerRequired answerRequired;
    if (escapeButton == QMessageBox::NoButton) {
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
        box.installEventFilter(&answerRequired);
    } else {
        box.setEscapeButton(escapeButton);
    }

    box.exec();
    // A box closed without a button (the close box, Escape) answers with its escape button.
    QAbstractButton* clicked = box.clickedButton();
    switch (clicked ? box.standardButton(clicked) : escapeButton) {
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
