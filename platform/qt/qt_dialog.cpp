/*
 * Turns a dialog template, measured in units of the font's size, into a modal Qt dialog and
 * connects it to a procedure that decides what its buttons do. The constructor first finds a scale
 * at which the texts fit, then creates and places the widgets; run() lets the procedure fill them
 * in and enters the event loop. Button clicks, Escape and the close box pass through dispatch to
 * the procedure, which reaches controls by id. Its endDialog only records the result, and the
 * window closes once the command has returned.
 */
#include "qt_dialog.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "qt_message_box.h"
#include "qt_text.h"

namespace orvane {

namespace {

// The text as shown: "&x" shows x underlined, "&&" shows one '&'.
QString withoutMnemonic(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the mark and copies the next character untested, so "&&" gives one '&' and
        // not the start of another mark. A '&' at the very end marks nothing and stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return result;
}

bool takesFocus(ControlKind kind) { return kind != ControlKind::Static; }

// The byte text cut to at most limit bytes, never inside a UTF-8 sequence.
std::string cutUtf8(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back to the lead byte. The bytes 61 C3 A9 with
    // limit 2 are cut at 1, leaving "a".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

constexpr Qt::Alignment StaticAlignment = Qt::AlignLeft | Qt::AlignTop;
// Used to measure static texts, so it has to match the alignment and word wrap that build() gives
// the labels.
constexpr int StaticFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr int ButtonPadding = 4; // pixels of a push button's frame around its text, per side
constexpr int EditPadding = 3;   // pixels of an edit field's frame around its text, per side

} // namespace

QSize LeftTextCheckBox::sizeHint() const { return QCheckBox::sizeHint(); }

void LeftTextCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    const int boxWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    const int boxHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // The copy keeps the checked and enabled state while its rectangle is replaced.
    QStyleOptionButton box = option;
    // The box sits at the right edge and the text gets the rest: at width 100, with a box of 13
    // and a spacing of 6, the box starts at 87 and the text has 81 pixels.
    box.rect = QRect(width() - boxWidth, (height() - boxHeight) / 2, boxWidth, boxHeight);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

    const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    const QRect textRect(0, 0, std::max(0, width() - boxWidth - spacing), height());
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()
                         ->itemTextRect(fontMetrics(), textRect,
                                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                        isEnabled(), text())
                         .adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The style's own click area assumes the usual layout with the box on the left, so the whole
// widget is made to respond.
bool LeftTextCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

int DialogUnits::toPixelsX(int units) const { return static_cast<int>(std::lround(units * unitX)); }

int DialogUnits::toPixelsY(int units) const { return static_cast<int>(std::lround(units * unitY)); }

// With letters 364 pixels wide in all and a height of 16, 364 / 26 is 14 and (14 + 1) / 2 is 7, so
// at scale 1 a unit is 7 / 4 = 1.75 pixels across and 16 / 8 = 2 down. A control of 50 by 14 units
// then measures 88 by 28 pixels.
DialogUnits dialogUnitsFor(const QFont& font, double scale)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // The average letter width rounded to whole pixels, as dialog units are defined.
    const int average = std::max(1, (letters / 26 + 1) / 2);
    // The scale is applied after the rounding to whole pixels, so even a step of 5 % changes the
    // units.
    return DialogUnits{average * scale / 4.0, std::max(1, metrics.height()) * scale / 8.0};
}

QtDialog::QtDialog(QWidget* owner, const DialogTemplate& dialogTemplate, DialogProcedure& procedure)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_procedure(procedure)
{
    setObjectName(toQString(dialogTemplate.name));
    setWindowTitle(toQString(dialogTemplate.caption));
    setModal(true);
    // Has to precede build(), which converts each position and size with these units.
    m_units = dialogUnitsFor(font(), fittingScale(dialogTemplate));
    build(dialogTemplate);
}

// Tries growing scales and returns the first at which the text of each control fits its rectangle.
// It measures with the dialog's font and style before any widget exists.
double QtDialog::fittingScale(const DialogTemplate& dialogTemplate) const
{
    const QFontMetrics metrics(font());
    QStyleOptionButton option;
    const int boxWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option);
    const int boxSpacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option);

    auto fits = [&](const DialogUnits& units) {
        for (const ControlTemplate& control : dialogTemplate.controls) {
            const int width = units.toPixelsX(control.width);
            const int height = units.toPixelsY(control.height);
            const QString text = toQString(control.text);
            const QString shown = withoutMnemonic(text);
            switch (control.kind) {
            case ControlKind::Static: {
                if (text.isEmpty())
                    break;
                // The height of 1 << 20 is as good as unlimited, so the result shows how tall the
                // wrapped text gets. A single word too long to wrap shows up as excess width.
                const QRect needed =
                    metrics.boundingRect(QRect(0, 0, width, 1 << 20), StaticFlags, text);
                if (needed.width() > width || needed.height() > height)
                    return false;
                break;
            }
            case ControlKind::CheckBox:
                // The text is measured without its marks, which take no room on screen, and must
                // leave space for the box and the gap.
                if (metrics.horizontalAdvance(shown) + boxSpacing + boxWidth > width ||
                    metrics.height() > height)
                    return false;
                break;
            case ControlKind::PushButton:
            case ControlKind::DefaultPushButton:
                if (metrics.horizontalAdvance(shown) + 2 * ButtonPadding > width ||
                    metrics.height() + ButtonPadding > height)
                    return false;
                break;
            case ControlKind::Edit:
                // Only the height matters, since a line edit scrolls text that is too wide.
                if (metrics.height() + 2 * EditPadding > height)
                    return false;
                break;
            }
        }
        return true;
    };

    // Grow in steps of 5 % up to three times the size; past that the template is beyond help.
    for (int step = 0; step <= 40; ++step) {
        const double scale = 1.0 + 0.05 * step;
        if (fits(dialogUnitsFor(font(), scale)))
            return scale;
    }
    return 3.0;
}

void QtDialog::build(const DialogTemplate& dialogTemplate)
{
    const std::span<const ControlTemplate> controls = dialogTemplate.controls;
    // Runs parallel to controls, so the same index finds a template entry and its widget in the
    // second loop. The dialog, as parent, owns the widgets.
    std::vector<QWidget*> widgets;
    widgets.reserve(controls.size());

    for (const ControlTemplate& control : controls) {
        const QString text = toQString(control.text);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(text, this);
            widget = edit;
            if (!m_firstEdit)
                m_firstEdit = edit;
            break;
        }
        case ControlKind::CheckBox: {
            auto* box = new LeftTextCheckBox(text, this);
            widget = box;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(control.kind == ControlKind::DefaultPushButton);
            // Copied because the click comes long after this loop, when the reference to control
            // is no longer valid.
            const int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] { dispatch(id); });
            widget = button;
            break;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(this);
            // Keeps text that looks like HTML from being rendered as markup.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(StaticAlignment);
            label->setText(text);
            widget = label;
            break;
        }
        }
        widget->setGeometry(m_units.toPixelsX(control.x), m_units.toPixelsY(control.y),
                            m_units.toPixelsX(control.width), m_units.toPixelsY(control.height));
        widgets.push_back(widget);
        // Controls numbered -1 are not registered, so the functions that take an id do not reach
        // them.
        if (control.id != -1)
            m_controls.emplace(control.id, widget);
    }

    // A static text's marked letter moves the focus to the next control that takes it,
    // wrapping round; without one the mark is only shown.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind != ControlKind::Static)
            continue;
        auto* label = static_cast<QLabel*>(widgets[i]);
        if (!label->text().contains(u'&'))
            continue;
        QWidget* buddy = nullptr;
        // Starts just after the label and stops before coming back to it: for the label at index 3
        // of 5 controls, it tries 4, 0, 1 and 2.
        for (std::size_t step = 1; step < controls.size() && !buddy; ++step) {
            const std::size_t j = (i + step) % controls.size();
            if (takesFocus(controls[j].kind))
                buddy = widgets[j];
        }
        // A QLabel reads '&' as a mark only when it has a buddy; without one it would print the
        // character, so the marks are removed.
        if (buddy)
            label->setBuddy(buddy);
        else
            label->setText(withoutMnemonic(label->text()));
    }

    // The controls have fixed places and no layout, so a resized window would not rearrange them.
    setFixedSize(m_units.toPixelsX(dialogTemplate.width), m_units.toPixelsY(dialogTemplate.height));

    // The template's place is measured from the owner's client area.
    QPoint origin;
    // Without an owner the origin stays at (0, 0), and the template's place counts from the
    // screen's origin.
    if (QWidget* owner = parentWidget()) {
        QWidget* client = owner;
        // A main window's central widget leaves out the menu bar and tool bars, which are not
        // client area.
        if (auto* mainWindow = qobject_cast<QMainWindow*>(owner);
            mainWindow && mainWindow->centralWidget())
            client = mainWindow->centralWidget();
        origin = client->mapToGlobal(QPoint(0, 0));
    }
    move(origin + QPoint(m_units.toPixelsX(dialogTemplate.x), m_units.toPixelsY(dialogTemplate.y)));
}

int QtDialog::run()
{
    // Runs before the focus is set so that text it puts into the first edit field is selected too.
    // If it already ends the dialog, the window is not shown at all.
    m_procedure.init(*this);
    if (m_ended)
        return m_result;
    if (m_firstEdit) {
        m_firstEdit->setFocus(Qt::OtherFocusReason);
        static_cast<QLineEdit*>(m_firstEdit)->selectAll();
    }
    exec();
    return m_result;
}

void QtDialog::dispatch(int id)
{
    if (m_ended)
        return;
    // The dialog is closed only after this returns, so the procedure can still read its controls
    // after calling endDialog.
    m_procedure.command(*this, id);
    if (m_ended)
        done(m_result);
}

// The base class's reject is not called, so the dialog stays open unless the procedure answers
// IdCancel with endDialog.
void QtDialog::reject()
{
    // Escape and the close box ask the procedure as its Cancel button would.
    dispatch(IdCancel);
}

QWidget* QtDialog::control(int id) const
{
    // An unknown id gives null, which qobject_cast passes through, so the text and check functions
    // then read as empty or false and write nothing.
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

std::string QtDialog::itemText(int id, std::size_t bufferSize)
{
    if (bufferSize == 0)
        return {};
    QString text;
    QWidget* widget = control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        text = edit->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
    // bufferSize counts a terminating NUL: 10 allows 9 bytes of text. Zero was turned away above,
    // as 0 - 1 would wrap to a huge limit.
    return cutUtf8(fromQString(text), bufferSize - 1);
}

void QtDialog::setItemText(int id, std::string_view text)
{
    const QString string = toQString(text);
    QWidget* widget = control(id);
    // Labels follow the rule set in build(): with a buddy the marks stay and work, without one
    // they are removed.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(string);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(label->buddy() ? string : withoutMnemonic(string));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(string);
}

bool QtDialog::isChecked(int id)
{
    auto* box = qobject_cast<QCheckBox*>(control(id));
    return box && box->isChecked();
}

void QtDialog::setChecked(int id, bool checked)
{
    if (auto* box = qobject_cast<QCheckBox*>(control(id)))
        box->setChecked(checked);
}

// Only records the outcome; run() checks it after init and dispatch after command, so it takes
// effect when called from within one of those.
void QtDialog::endDialog(int result)
{
    m_ended = true;
    m_result = result;
}

MessageAnswer QtDialog::messageBox(std::string_view text, std::string_view caption,
                                   MessageStyle style)
{
    return showMessageBox(this, text, caption, style);
}

} // namespace orvane
