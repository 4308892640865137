#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "graph_window.h"
#include "input/dialog_entries.h"
#include "input/print_settings.h"
#include "platform/dialog.h"

namespace orvane {

// The two texts a print dialog gives a value it has read:
//   FourDigit  shortenExponent(formatReal(v, 12, -1))   1.25 -> " 1.250E+00"
//   TwoDigit   shortenExponent(formatReal(v, 2, -1))    1.25 -> " 1.3E+00"
enum class SettingTextForm
{
    FourDigit,
    TwoDigit,
};
std::string settingText(float value, SettingTextForm form);

// Which form each dialog gives its x and y texts, by the graph window it was opened from.
struct SettingTextForms
{
    SettingTextForm x = SettingTextForm::FourDigit;
    SettingTextForm y = SettingTextForm::FourDigit;
};
SettingTextForms scaleTextForms(GraphKind openedFrom);
SettingTextForms offsetTextForms(GraphKind openedFrom);

// The save questions of the two dialogs, by the graph window they were opened from.
inline constexpr std::string_view SaveScaleFactorsQuestion =
    "Save new scale factors in ORVANE.INI?";
inline constexpr std::string_view SavePrintOffsetsQuestion =
    "Save new print offsets in ORVANE.INI?";
inline constexpr std::string_view SaveOffsetValuesQuestion =
    "Save new offset values in ORVANE.INI?";
std::string_view offsetSaveQuestion(GraphKind openedFrom);

// The print settings everything of the Print menu reads and the dialogs change, with what
// saving them needs. All of it outlives every graph window.
struct PrintContext
{
    PrintSettings& print;
    // The angle count text, which is saved together with the print settings.
    const DialogEntries& entries;
    // The settings file; empty when there is no place for it (saving then fails).
    std::filesystem::path settingsFile;
};

// PSCALE on a graph window. OK reads both fields (blanks ignored, anything not a number reads
// as 0), stores each value at once and rebuilds its text; when either value differs from
// before, the user is asked whether to save the settings file. The dialog closes only when
// both factors are above 0 and the graph, imageWidth x imageHeight pixels, then prints 1 to
// 32767 dots wide and high (an image size of 0 leaves that to the print command); otherwise
// it says why and stays open, the values read staying in effect. Cancel closes at once.
class PrintScaleDialog final : public DialogProcedure
{
public:
    PrintScaleDialog(GraphKind openedFrom, PrintContext& context, int imageWidth, int imageHeight)
        : m_forms(scaleTextForms(openedFrom)), m_context(context), m_imageWidth(imageWidth),
          m_imageHeight(imageHeight)
    {}

    void init(DialogHandle& dialog) override;
    void command(DialogHandle& dialog, int id) override;

private:
    SettingTextForms m_forms;
    PrintContext& m_context;
    int m_imageWidth;
    int m_imageHeight;
};

// PRTPOS on a graph window: the same for the offsets, which close the dialog when neither is
// negative nor above 32767 dots.
class PrintOffsetDialog final : public DialogProcedure
{
public:
    PrintOffsetDialog(GraphKind openedFrom, PrintContext& context)
        : m_forms(offsetTextForms(openedFrom)), m_question(offsetSaveQuestion(openedFrom)),
          m_context(context)
    {}

    void init(DialogHandle& dialog) override;
    void command(DialogHandle& dialog, int id) override;

private:
    SettingTextForms m_forms;
    std::string_view m_question;
    PrintContext& m_context;
};

// Commands 601 and 602: the dialog, modal to window, then the window repaints (erased).
void runPrintScaleDialog(GraphWindow& window, PrintContext& context);
void runPrintOffsetDialog(GraphWindow& window, PrintContext& context);

} // namespace orvane
