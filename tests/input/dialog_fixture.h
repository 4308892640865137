#pragma once

#include <string>
#include <utility>
#include <vector>

#include "input/dialog_entries.h"
#include "input/print_settings.h"
#include "platform/scripted/scripted_platform.h"
#include "run/run_parameters.h"

#include <gtest/gtest.h>

namespace orvane::test {

// A message box as the user saw it: text and caption.
using Shown = std::pair<std::string, std::string>;

// A main window on the scripted platform that owns the dialogs, and fresh shared records.
class DialogFixture : public ::testing::Test
{
protected:
    struct MainWindowObject final : WindowObject
    {
        void created(WindowHandle&) override {}
        void paint(Canvas&) override {}
    };

    void SetUp() override
    {
        WindowAttributes attributes;
        attributes.title = "Orvane 0.021";
        attributes.width = 640;
        attributes.height = 480;
        m_platform.createWindow(m_mainObject, attributes);
        m_mainWindow = &m_platform.window("Orvane 0.021");
    }

    // The boxes shown since the last call, each checked to be an OK-only box without icon owned
    // by dialog.
    std::vector<Shown> dialogMessages(std::string_view dialog)
    {
        std::vector<Shown> shown;
        const auto& messages = m_platform.messages();
        for (; m_messagesSeen < messages.size(); ++m_messagesSeen) {
            const MessageRecord& record = messages[m_messagesSeen];
            EXPECT_EQ(record.owner, dialog) << record.text;
            EXPECT_TRUE(record.ownerIsDialog) << record.text;
            EXPECT_EQ(record.style, MessageStyle::Ok) << record.text;
            shown.emplace_back(record.text, record.caption);
        }
        return shown;
    }

    // The newest message boxes, without checks, from the last call of dialogMessages on.
    std::vector<MessageRecord> newMessages()
    {
        const auto& messages = m_platform.messages();
        std::vector<MessageRecord> fresh(messages.begin() + static_cast<long>(m_messagesSeen),
                                         messages.end());
        m_messagesSeen = messages.size();
        return fresh;
    }

    ScriptedPlatform m_platform;
    MainWindowObject m_mainObject;
    ScriptedWindow* m_mainWindow = nullptr;
    RunParameters m_run;
    DialogEntries m_entries;
    PrintSettings m_print;
    std::size_t m_messagesSeen = 0;
};

} // namespace orvane::test
