#pragma once

#include <map>
#include <string>

#include <QCheckBox>
#include <QDialog>

#include "platform/dialog.h"

class QLabel;

namespace orvane {

// A check box with its text at the left and the box at the right end of its place; a click
// anywhere on it toggles it.
class LeftTextCheckBox final : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// The pixel size of dialog units for a font: a horizontal unit is a quarter of the average
// width of the letters a-z and A-Z, a vertical unit an eighth of the font's height, each
// multiplied by scale.
struct DialogUnits
{
    double unitX = 2.0;
    double unitY = 2.0;

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
};

DialogUnits dialogUnitsFor(const QFont& font, double scale = 1.0);

// A modal dialog built from a template. Controls are placed at their dialog-unit positions;
// when the font would cut off any text at those sizes, the whole layout is scaled up evenly
// until every text fits. Buttons, Escape and the close box go to the procedure; the dialog
// closes only through endDialog.
class QtDialog final : public QDialog, public DialogHandle
{
    Q_OBJECT
public:
    QtDialog(QWidget* owner, const DialogTemplate& dialogTemplate, DialogProcedure& procedure);

    // Calls init, runs the dialog modally, and returns the result given to endDialog.
    int run();

    std::string itemText(int id, std::size_t bufferSize) override;
    void setItemText(int id, std::string_view text) override;
    bool isChecked(int id) override;
    void setChecked(int id, bool checked) override;
    void endDialog(int result) override;
    MessageAnswer messageBox(std::string_view text, std::string_view caption,
                             MessageStyle style) override;

    // The control with id, or null.
    QWidget* control(int id) const;
    const DialogUnits& units() const { return m_units; }

protected:
    void reject() override;

private:
    void build(const DialogTemplate& dialogTemplate);
    double fittingScale(const DialogTemplate& dialogTemplate) const;
    void dispatch(int id);

    DialogProcedure& m_procedure;
    DialogUnits m_units;
    std::map<int, QWidget*> m_controls;
    QWidget* m_firstEdit = nullptr;
    bool m_ended = false;
    int m_result = 0;
};

} // namespace orvane
