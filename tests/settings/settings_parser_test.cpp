#include "kestivo/settings_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace kestivo::settings {
namespace {

using namespace std::string_literals;

Settings Path(std::string prefix) {
    return Settings{std::move(prefix), std::nullopt};
}
Settings Button(bool visible) {
    return Settings{std::nullopt, visible};
}
Settings Fldigi(std::string address) {
    return Settings{std::nullopt, std::nullopt, std::move(address)};
}

struct FileCase {
    const char* name;
    std::string text;
    Settings expected;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsFileText : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFileText, GivesTheExpectedSettings) {
    const Settings got = ParseSettings(GetParam().text);
    EXPECT_EQ(got.imagePath, GetParam().expected.imagePath);
    EXPECT_EQ(got.screenshotButtonVisible, GetParam().expected.screenshotButtonVisible);
    EXPECT_EQ(got.fldigi, GetParam().expected.fldigi);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsFileText,
    ::testing::Values(
        FileCase{"Empty", "", {}},
        FileCase{"OnlyCommentsEmptyLinesAndLinesWithoutEquals",
                 "# IMAGE_PATH=/a\r\n\r\nIMAGE_PATH /b\r\nSCREENSHOT\r\n",
                 {}},
        FileCase{"ExampleFile",
                 "# prefix of the screenshot files\r\nimage_path = D:\\Sat\\Shots\\\r\n"
                 "SCREENSHOT = Yes\r\n",
                 {"D:\\Sat\\Shots\\"s, true}},
        FileCase{"LowerCaseKeyValueKeepsItsLetters", "image_path = c:\\shots\\",
                 Path("c:\\shots\\")},
        FileCase{"MixedCaseKey", "Image_Path=/home/op/Shots/", Path("/home/op/Shots/")},
        FileCase{"SpacesAroundKeyAndValueRemoved", "   IMAGE_PATH   =   /tmp/x y   ",
                 Path("/tmp/x y")},
        FileCase{"TabBeforeEqualsHidesTheKey", "IMAGE_PATH\t= /a", {}},
        FileCase{"TabsInValueStay", "IMAGE_PATH =\t/a\t", Path("\t/a\t")},
        FileCase{"FurtherEqualsBelongToValue", "IMAGE_PATH = a=b", Path("a=b")},
        FileCase{"EmptyValueClearsEarlierValue", "IMAGE_PATH=/a\r\nIMAGE_PATH =", Path("")},
        FileCase{"LastEntryWins", "IMAGE_PATH=/a\r\nIMAGE_PATH=/b\r\n", Path("/b")},
        FileCase{"EmptyKeyIgnored", "= /a\r\n  = yes", {}},
        FileCase{"UnknownKeysIgnored", "IMAGEPATH=/a\r\nSCREENSHOTS=no\r\nX=1", {}},
        FileCase{"SpaceThenHashIsNoComment", " #IMAGE_PATH=/a\r\n #SCREENSHOT=no", {}},
        FileCase{"HashOnlyFirstCharacter", "IMAGE_PATH=/a#b", Path("/a#b")},
        FileCase{"ScreenshotYesLower", "SCREENSHOT = yes", Button(true)},
        FileCase{"ScreenshotYesMixedWithSpaces", "screenshot=   yEs   ", Button(true)},
        FileCase{"ScreenshotNo", "SCREENSHOT = no", Button(false)},
        FileCase{"ScreenshotY", "SCREENSHOT = Y", Button(false)},
        FileCase{"ScreenshotEmpty", "SCREENSHOT =", Button(false)},
        FileCase{"ScreenshotYesWithTab", "SCREENSHOT = YES\t", Button(false)},
        FileCase{"LaterScreenshotOverrides", "SCREENSHOT=no\r\nSCREENSHOT=YES", Button(true)},
        FileCase{"LaterScreenshotHides", "SCREENSHOT=YES\nSCREENSHOT=nope", Button(false)},
        // Line ends: CR LF, CR alone, LF alone, mixed, none after the last line.
        FileCase{"LfLineEnds", "IMAGE_PATH=/a\nSCREENSHOT=no\n", {"/a"s, false}},
        FileCase{"CrLineEnds", "IMAGE_PATH=/a\rSCREENSHOT=no\r", {"/a"s, false}},
        FileCase{"MixedLineEnds", "#c\rIMAGE_PATH=/a\n\r\nSCREENSHOT=no\r\n", {"/a"s, false}},
        FileCase{"NoLineEndAtAll", "IMAGE_PATH=/a", Path("/a")},
        // A byte order mark starts the text only; the first key still counts.
        FileCase{"ByteOrderMarkBeforeFirstKey", "\xEF\xBB\xBFIMAGE_PATH=/a", Path("/a")},
        FileCase{"ByteOrderMarkBeforeComment", "\xEF\xBB\xBF#IMAGE_PATH=/a", {}},
        FileCase{"ByteOrderMarkInsideIsText", "X=1\r\n\xEF\xBB\xBFIMAGE_PATH=/a", {}},
        // Letters are folded in ASCII only: a dotless i is no I.
        FileCase{"NonAsciiLetterInKey", "\xC4\xB1mage_path=/a", {}},
        FileCase{"Utf8ValueKeptAsBytes", "IMAGE_PATH=/home/j\xC3\xBCrgen/",
                 Path("/home/j\xC3\xBCrgen/")},
        // NUL is an ordinary character: it breaks a key, it stays in a value.
        FileCase{"NulInsideKey", "IMAGE\0_PATH=/a"s, {}},
        FileCase{"NulInsideValue", "IMAGE_PATH=/a\0b\r\nSCREENSHOT=no"s, {"/a\0b"s, false}},
        // fldigi's address is kept as written; the follower reads it.
        FileCase{"FldigiAddress", "FLDIGI = 192.168.1.20:7362\r\n", Fldigi("192.168.1.20:7362")},
        FileCase{"FldigiLowerCaseKeyAndHostName", "fldigi=Shack-PC:7400", Fldigi("Shack-PC:7400")},
        FileCase{"FldigiEmptyValue", "FLDIGI =", Fldigi("")},
        FileCase{"FldigiBesideTheOtherKeys",
                 "IMAGE_PATH=/a\nFLDIGI=[::1]:7362\nSCREENSHOT=no",
                 {"/a"s, false, "[::1]:7362"s}},
        FileCase{"NulLineBeforeEntries", "\0\0\0\r\nSCREENSHOT=no"s, Button(false)}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// ARCHIVE and STATION keep their letters: addresses, passwords and station
// names are case-sensitive.
struct ArchiveCase {
    const char* name;
    std::string text;
    std::optional<std::string> archive;
    std::optional<std::string> station;
};

void PrintTo(const ArchiveCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveKeys : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ArchiveKeys, KeepTheValueAsWritten) {
    const Settings got = ParseSettings(GetParam().text);
    EXPECT_EQ(got.archive, GetParam().archive);
    EXPECT_EQ(got.station, GetParam().station);
    EXPECT_FALSE(got.imagePath.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ArchiveKeys,
    ::testing::Values(
        ArchiveCase{"Absent", "IMAGE_PATH_X=/a\r\nSCREENSHOT=yes", std::nullopt, std::nullopt},
        ArchiveCase{"AddressKeepsItsLetters", "archive = postgresql://Op:PaSs@Db.Example/Passes",
                    "postgresql://Op:PaSs@Db.Example/Passes"s, std::nullopt},
        ArchiveCase{"EmptyValueMeansDefault", "ARCHIVE=/a.sqlite\r\nARCHIVE =", ""s, std::nullopt},
        ArchiveCase{"NoneAsWritten", "Archive=None", "None"s, std::nullopt},
        ArchiveCase{"FurtherEqualsBelongToTheValue", "ARCHIVE=postgresql://u:a=b@h/d",
                    "postgresql://u:a=b@h/d"s, std::nullopt},
        ArchiveCase{"StationKeepsLettersAndInnerSpaces", "station =  DL1abc Home  ", std::nullopt,
                    "DL1abc Home"s},
        ArchiveCase{"LastLineOfEachWins", "STATION=a\nARCHIVE=x\rSTATION=b\r\nARCHIVE=y", "y"s,
                    "b"s},
        ArchiveCase{"CommentedOut", "#ARCHIVE=none\n#STATION=x", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

// PASS_GAP: the minutes of silence that end a followed pass, a whole number
// from 1 to a day; any other value leaves the program's default.
struct PassGapCase {
    const char* name;
    std::string text;
    std::optional<int> minutes;
};

void PrintTo(const PassGapCase& c, std::ostream* os) {
    *os << c.name;
}

class PassGapKey : public ::testing::TestWithParam<PassGapCase> {};

TEST_P(PassGapKey, GivesWholeMinutes) {
    EXPECT_EQ(ParseSettings(GetParam().text).passGapMinutes, GetParam().minutes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PassGapKey,
    ::testing::Values(PassGapCase{"Absent", "FLDIGI=a:1", std::nullopt},
                      PassGapCase{"Minutes", "PASS_GAP = 12", 12},
                      PassGapCase{"LowerCaseKey", "pass_gap=1", 1},
                      PassGapCase{"ADay", "PASS_GAP=1440", 1440},
                      PassGapCase{"LongerThanADay", "PASS_GAP=1441", std::nullopt},
                      PassGapCase{"Zero", "PASS_GAP=0", std::nullopt},
                      PassGapCase{"Negative", "PASS_GAP=-5", std::nullopt},
                      PassGapCase{"NotWhole", "PASS_GAP=2.5", std::nullopt},
                      PassGapCase{"WithUnit", "PASS_GAP=5min", std::nullopt},
                      PassGapCase{"Empty", "PASS_GAP=", std::nullopt},
                      PassGapCase{"HugeNumber", "PASS_GAP=99999999999999999999", std::nullopt},
                      PassGapCase{"LastLineWins", "PASS_GAP=3\r\nPASS_GAP=7", 7},
                      PassGapCase{"LastLineUnreadable", "PASS_GAP=3\nPASS_GAP=x", std::nullopt}),
    [](const ::testing::TestParamInfo<PassGapCase>& info) { return std::string(info.param.name); });

TEST(AudioKeys, KeepTheValueAsWrittenAndTheLastLineWins) {
    const Settings got = ParseSettings(
        "audio_input = Rig\r\nAUDIO_RECORDINGS=/srv/Audio Passes \r\nAudio_Input=alsa_input.usb-1");
    EXPECT_EQ(got.audioInput, "alsa_input.usb-1"s);
    EXPECT_EQ(got.audioRecordings, "/srv/Audio Passes"s);
    EXPECT_FALSE(ParseSettings("#AUDIO_INPUT=Rig").audioInput.has_value());
}

// Setting a key in a file's text: the new text, and what it then sets.
struct SetCase {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

class SetKey : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetKey, ChangesOnlyTheValueOfTheKey) {
    const std::string got = WithSetting(GetParam().text, "AUDIO_INPUT", "USB Codec: Mic");
    EXPECT_EQ(got, GetParam().expected);
    const Settings before = ParseSettings(GetParam().text);
    Settings after = ParseSettings(got);
    EXPECT_EQ(after.audioInput, "USB Codec: Mic"s);
    after.audioInput = before.audioInput;
    EXPECT_EQ(after, before) << "another key changed";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SetKey,
    ::testing::Values(SetCase{"EmptyFile", "", "AUDIO_INPUT=USB Codec: Mic\n"},
                      SetCase{"AppendedWithTheFilesLineEnd", "# shack\r\nSCREENSHOT=no\r\n",
                              "# shack\r\nSCREENSHOT=no\r\nAUDIO_INPUT=USB Codec: Mic\r\n"},
                      SetCase{"LastLineWithoutLineEndGetsOne", "SCREENSHOT=no\r\nIMAGE_PATH=/a",
                              "SCREENSHOT=no\r\nIMAGE_PATH=/a\r\nAUDIO_INPUT=USB Codec: Mic\r\n"},
                      SetCase{"ValueReplacedKeyAndSpacesKept",
                              "# input\naudio_input = Rig\nFLDIGI=h:1\n",
                              "# input\naudio_input = USB Codec: Mic\nFLDIGI=h:1\n"},
                      SetCase{"OnlyTheLastOfTwoLinesChanges", "AUDIO_INPUT=a\rAUDIO_INPUT=b\r",
                              "AUDIO_INPUT=a\rAUDIO_INPUT=USB Codec: Mic\r"},
                      SetCase{"CommentAndLookalikeKeysStay", "#AUDIO_INPUT=x\nAUDIO_INPUTS=y\n",
                              "#AUDIO_INPUT=x\nAUDIO_INPUTS=y\nAUDIO_INPUT=USB Codec: Mic\n"},
                      SetCase{"ByteOrderMarkKept",
                              "\xEF\xBB\xBF"
                              "AUDIO_INPUT=Rig",
                              "\xEF\xBB\xBF"
                              "AUDIO_INPUT=USB Codec: Mic"},
                      SetCase{"LastLineWithoutEndReplaced", "IMAGE_PATH=/a\nAUDIO_INPUT=",
                              "IMAGE_PATH=/a\nAUDIO_INPUT=USB Codec: Mic"}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

TEST(SettingsRobustness, EveryByteValueIsJustText) {
    std::string junk;
    for (int b = 0; b < 256; ++b)
        junk.push_back(static_cast<char>(b));
    // The junk holds CR and LF, so it spans lines; none of them is an entry
    // the program knows, and the lines after it still count.
    const Settings got = ParseSettings(junk + junk + "\r\nSCREENSHOT=no\r\nIMAGE_PATH=/p");
    EXPECT_EQ(got, (Settings{"/p"s, false}));
}

TEST(SettingsRobustness, OneMegabyteLines) {
    const std::string big(1 << 20, 'x');
    const Settings got =
        ParseSettings(big + "\r\nIMAGE_PATH=" + big + "\r\n" + big + "=" + big + "\rSCREENSHOT=no");
    ASSERT_TRUE(got.imagePath.has_value());
    EXPECT_EQ(*got.imagePath, big);
    EXPECT_EQ(got.screenshotButtonVisible, false);
}

} // namespace
} // namespace kestivo::settings
