// "Save picture as..." on the scripted backend, whose own pictures are pixel for pixel its
// raster: the files a name gives, the questions before a file is replaced, refusals and
// failures, and pictures that hold what the window shows.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graphs/graph_pictures.h"
#include "graphs/graph_state.h"
#include "graphs/print_commands.h"
#include "platform/scripted/pixel_grid.h"
#include "platform/scripted/scripted_platform.h"
#include "resources/menus.h"
#include "tests/graphs/scripted_graph_rig.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Covers the naming rules alone, with no window or dialog: which format a path selects, what the
// large companion is called, and which requests one save turns into.
TEST(PictureNames, TheExtensionChoosesTheFormatAndThePngGetsALargeCompanion)
{
    struct Row
    {
        const char* path;
        std::optional<PictureFormat> format;
    };
    // Only the extension of the last path component counts, in any letter case. The dot in the
    // folder a.png gives no format, and neither does .png alone, since a leading dot begins a file
    // name and not an extension.
    const Row rows[] = {
        {"/home/a/q.png", PictureFormat::Png}, {"/home/a/q.PNG", PictureFormat::Png},
        {"graph.svg", PictureFormat::Svg},     {"page.Pdf", PictureFormat::Pdf},
        {"graph.jpg", std::nullopt},           {"graph", std::nullopt},
        {"/home/a.png/graph", std::nullopt},   {"/home/a/.png", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(pictureFormatOf(row.path), row.format);
    }
    // The mark goes before the last extension, which keeps its letter case: v1.2.PNG splits into
    // v1.2 and .PNG, so the earlier dot stays in the name.
    EXPECT_EQ(largePicturePath("/home/a/q.png"), fs::path("/home/a/q@4x.png"));
    EXPECT_EQ(largePicturePath("/home/a/v1.2.PNG"), fs::path("/home/a/v1.2@4x.PNG"));

    const std::vector<PictureFile> png = pictureFiles("/a/q.png", PictureFormat::Png, 398, 390);
    // Stops the test here on a wrong count, as the lines below index both entries.
    ASSERT_EQ(png.size(), 2u);
    EXPECT_EQ(png[0].path, "/a/q.png");
    EXPECT_EQ(png[0].request.scale, 1);
    EXPECT_EQ(png[1].path, "/a/q@4x.png");
    EXPECT_EQ(png[1].request.scale, LargePictureScale);
    // The large request keeps the window's width of 398 and leaves the enlargement to its scale; a
    // width already multiplied would be enlarged twice.
    EXPECT_EQ(png[1].request.width, 398);
    EXPECT_EQ(pictureFiles("/a/q.pdf", PictureFormat::Pdf, 398, 390).size(), 1u);
}

class SavePicture : public ::testing::Test, protected test::ScriptedGraphRig
{
protected:
    // The order matters: the raster is on before the graph is drawn, and the print commands are
    // connected before any graph command is sent. Records are dropped last, so each test sees only
    // the dialogs and messages of its own saves.
    void SetUp() override
    {
        platform.setRasterEnabled(true);
        test::openGraphMainWindow(platform, main);
        test::fillGraphableRun(run);
        connectPrintCommands(graphs, context);
        platform.window("Main").sendCommand(MainCommand::GraphExtinction);
        graphWindow = &platform.window("orvane Graphs");
        platform.forgetRecords();
    }

    // The name may include a folder, as in missing/graph.png; nothing here creates that folder.
    fs::path file(const std::string& name) const { return directory.path() / name; }
    // Save picture as... with the file dialog answering each of names in turn (an empty name:
    // cancelled).
    void savePicture(const std::vector<std::string>& names)
    {
        // All answers are queued before the command is sent, because the save asks for them while
        // the command runs and the tests read its results as soon as it returns.
        for (const std::string& name : names) {
            if (name.empty())
                platform.cancelSaveDialog();
            else
                platform.answerSaveDialog(file(name).string());
        }
        graphWindow->sendCommand(GraphCommand::SavePicture);
    }
    // Overwrite questions and failure reports come out in one list, in the order shown, so
    // comparing the whole list also checks that nothing else was said.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> shown;
        for (const MessageRecord& m : platform.messages())
            shown.push_back(m.caption + ": " + m.text);
        return shown;
    }

    // The PNG of the window's picture, and of it at four times its pixels.
    std::string windowPng() const
    {
        const std::vector<std::uint8_t> png =
            encodePng(*ScriptedImage::of(*graphs.efficiencyCanvas.bitmap).raster());
        return {png.begin(), png.end()};
    }
    std::string largePng() const
    {
        const PixelGrid& shown = *ScriptedImage::of(*graphs.efficiencyCanvas.bitmap).raster();
        PixelGrid large(shown.width() * 4, shown.height() * 4);
        large.stretchFrom(shown, shown.width(), shown.height(), 0, 0, large.width(),
                          large.height());
        const std::vector<std::uint8_t> png = encodePng(large);
        return {png.begin(), png.end()};
    }

    // Looked up again by SetUp for each test; the platform hands out the window, and the fixture
    // does not delete it.
    ScriptedWindow* graphWindow = nullptr;
};

TEST_F(SavePicture, APngHoldsTheWindowsPixelsAndItsCompanionFourTimesThem)
{
    savePicture({"graph.png"});
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(platform.saveDialogs().size(), 1u);
    EXPECT_EQ(platform.saveDialogs()[0].initialText, "extinction.png");

    EXPECT_EQ(test::readFileBytes(file("graph.png")), windowPng());
    EXPECT_EQ(test::readFileBytes(file("graph@4x.png")), largePng());
}

// Every file a save would replace is asked about, the large PNG beside the chosen one too; No
// asks for another name, Cancel writes nothing; a name without a known extension is explained.
TEST_F(SavePicture, NamesQuestionsAndRefusals)
{
    const std::string question = "* File Already Exists! *: Overwrite file: ";
    const std::string again = "\nChoose another name.";
    // Opening a FIFO for writing normally waits for a reader, so the save has to refuse it by its
    // kind before opening it. The loop below never removes it, so it is there for every row.
    ASSERT_EQ(::mkfifo(file("pipe.png").c_str(), 0600), 0);
    struct Row
    {
        const char* name;
        std::vector<std::string> existing;
        std::vector<MessageAnswer> answers;
        std::vector<std::string> names;    // those the file dialog gives ("": cancelled)
        std::vector<std::string> messages; // FILE stands for the folder
        bool written;                      // graph.png was written
    };
    // The number of names tells whether the file dialog returns. After No it does, so that row
    // needs a second, cancelled answer; after Cancel it does not, so one name is enough.
    const std::vector<Row> rows = {
        {"no extension",
         {},
         {},
         {"graph", "graph.png"},
         {"Save Picture: " + std::string(PictureNameText)},
         true},
        {"the companion exists, Yes",
         {"graph@4x.png"},
         {MessageAnswer::Yes},
         {"graph.png"},
         {question + "FILE/graph@4x.png ?"},
         true},
        {"the companion exists, No",
         {"graph@4x.png"},
         {MessageAnswer::No},
         {"graph.png", ""},
         {question + "FILE/graph@4x.png ?"},
         false},
        {"both exist, Yes then Cancel",
         {"graph.png", "graph@4x.png"},
         {MessageAnswer::Yes, MessageAnswer::Cancel},
         {"graph.png"},
         {question + "FILE/graph.png ?", question + "FILE/graph@4x.png ?"},
         false},
        {"a FIFO is refused",
         {},
         {},
         {"pipe.png", "graph.png"},
         {"Save Picture: Picture not saved. FILE/pipe.png is a FIFO (named pipe), not a regular "
          "file." +
          again},
         true},
        {"this backend makes no SVG",
         {},
         {},
         {"graph.svg"},
         {"Save Picture: Picture not saved. cannot make FILE/graph.svg: the scripted backend "
          "makes no svg pictures."},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one folder: the files the first row writes would otherwise bring
        // overwrite questions into the next. Removing a file that is not there is no error.
        for (const char* name : {"graph.png", "graph@4x.png", "graph.svg"})
            fs::remove(file(name));
        for (const std::string& name : row.existing)
            test::writeFileBytes(file(name), "older");
        for (MessageAnswer answer : row.answers)
            platform.answerNext(answer);
        // Drops the messages of earlier rows; the answers queued just above have to outlast this
        // call.
        platform.forgetRecords();
        savePicture(row.names);
        std::vector<std::string> shown = messages();
        // The temporary folder differs from run to run, so its path is replaced by FILE before the
        // comparison.
        for (std::string& text : shown)
            for (std::size_t at; (at = text.find(directory.path().string())) != std::string::npos;)
                text.replace(at, directory.path().string().size(), "FILE");
        EXPECT_EQ(shown, row.messages);
        // A file left as it was still holds "older", so existence alone does not prove a write.
        // The existence check comes first to avoid reading a missing file.
        EXPECT_EQ(fs::exists(file("graph.png")) &&
                      test::readFileBytes(file("graph.png")) != "older",
                  row.written);
        EXPECT_FALSE(fs::exists(file("graph.svg")));
        // An answer left over would mean that fewer questions or file dialogs came up than the row
        // lists.
        EXPECT_TRUE(platform.unusedScripts().empty());
    }
}

// A companion that links to the chosen file never replaces the picture: refused before writing
// where the link leads to an existing file; a link that leads nowhere yet is replaced by the
// large picture itself, as every save replaces a dangling link.
TEST_F(SavePicture, ACompanionLinkedToTheChosenFileDoesNotReplaceThePicture)
{
    const std::string same = file("graph@4x.png").string() + " leads to " +
                             file("graph.png").string() + ": one picture would replace the other";
    test::writeFileBytes(file("graph.png"), "older");
    fs::create_symlink("graph.png", file("graph@4x.png"));
    savePicture({"graph.png", ""});
    EXPECT_EQ(messages(), (std::vector<std::string>{"Save Picture: Picture not saved. " + same +
                                                    ".\nChoose another name."}));
    EXPECT_EQ(test::readFileBytes(file("graph.png")), "older");

    // The link leads nowhere until the chosen file is written.
    fs::remove(file("graph.png"));
    platform.forgetRecords();
    platform.answerNext(MessageAnswer::Yes);
    savePicture({"graph.png"});
    EXPECT_EQ(messages(), (std::vector<std::string>{"* File Already Exists! *: Overwrite file: " +
                                                    file("graph@4x.png").string() + " ?"}));
    EXPECT_EQ(test::readFileBytes(file("graph.png")), windowPng());
    EXPECT_FALSE(fs::is_symlink(file("graph@4x.png")));
    EXPECT_EQ(test::readFileBytes(file("graph@4x.png")), largePng());
}

TEST_F(SavePicture, AFolderThatIsNotThereIsReportedWithTheFile)
{
    savePicture({"missing/graph.png"});
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    // Finding the text at position 0 means the message starts with it; whatever follows the path
    // is left open and printed on failure.
    EXPECT_EQ(shown[0].rfind("Save Picture: Picture not saved. cannot create a file in the folder "
                             "of " +
                                 file("missing/graph.png").string(),
                             0),
              0u)
        << shown[0];
    // The save must not create the folder to make the name work.
    EXPECT_FALSE(fs::exists(file("missing")));
}

} // namespace
} // namespace orvane
