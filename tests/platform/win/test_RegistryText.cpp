// Registry file text: exact round trips of awkward values and refusal of damaged text.
#include "platform/win/RegistryText.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

QString Surrogates() {
    QString s = QStringLiteral("x");
    s += QChar(char16_t(0xd83d)); // a paired surrogate (an emoji)
    s += QChar(char16_t(0xde00));
    s += QChar(char16_t(0xdc00)); // an unpaired low surrogate
    s += QChar(char16_t(0xd800)); // an unpaired high surrogate at the end
    return s;
}

TEST(RegistryText, EveryValueSurvivesARoundTrip) {
    struct Case {
        const char* what;
        QString name;
        RegistryValue value;
    };
    const Case cases[] = {
        {"dword", "n", RegistryValue::fromDword(0xdeadbeef)},
        {"qword", "n", RegistryValue::fromQword(0x0123456789abcdefull)},
        {"empty text", "n", RegistryValue::fromString(QString())},
        {"quotes and backslashes", "n", RegistryValue::fromString(R"(a"b\c\\")")},
        {"line breaks and tabs", "n", RegistryValue::fromString("1\n2\r3\t4\x01")},
        {"non-ASCII text", "n", RegistryValue::fromString(QString::fromUtf8("Grüße, 北京"))},
        {"surrogates", "n", RegistryValue::fromString(Surrogates())},
        {"text without terminator", "n", RegistryValue{REG_SZ, QByteArray("a\0b", 3)}},
        {"text with inner zero", "n", RegistryValue{REG_SZ, QByteArray("a\0\0\0b\0\0\0", 8)}},
        {"empty binary", "n", RegistryValue::fromBinary({})},
        {"binary", "n", RegistryValue::fromBinary(QByteArray("\x00\xff\x10", 3))},
        {"short dword", "n", RegistryValue{REG_DWORD, QByteArray("\x01\x02", 2)}},
        {"other type", "n", RegistryValue{0xfffffffe, QByteArray("zz")}},
        {"name with quote and non-ASCII", QString::fromUtf8("\"Größe\"\\"),
         RegistryValue::fromDword(1)},
        {"empty name", QString(), RegistryValue::fromDword(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryNode root;
        root.ensure({"Software", "A b]", "[c"}).setValue(c.name, c.value);
        const QByteArray text = SerializeRegistryText(root);
        QString error;
        const auto back = ParseRegistryText(text, &error);
        ASSERT_TRUE(back) << error.toStdString() << "\n" << text.toStdString();
        const RegistryNode* key = back->find({"software", "a B]", "[C"});
        ASSERT_NE(key, nullptr);
        const RegistryValue* v = key->value(c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.value.type);
        EXPECT_EQ(v->data, c.value.data);
    }
}

TEST(RegistryText, EmptyKeysAndCaseArePreserved) {
    RegistryNode root;
    root.ensure({"Software", "Corvane", "Workspace"});
    root.ensure({"Software", "Corvane", "Settings"})
        .setValue("CtrlZoom", RegistryValue::fromDword(1));
    root.setValue("AtRoot", RegistryValue::fromDword(3));
    const auto back = ParseRegistryText(SerializeRegistryText(root), nullptr);
    ASSERT_TRUE(back);
    const RegistryNode* corvane = back->find({"SOFTWARE", "corvane"});
    ASSERT_NE(corvane, nullptr);
    EXPECT_EQ(corvane->name(), "Corvane");
    ASSERT_EQ(corvane->children().size(), 2u);
    EXPECT_EQ(corvane->children()[0].name(), "Workspace");
    EXPECT_TRUE(corvane->children()[0].values().empty());
    EXPECT_EQ(corvane->children()[1].values()[0].name, "CtrlZoom");
    ASSERT_NE(back->value("atroot"), nullptr);
}

TEST(RegistryText, DamagedTextIsRefused) {
    const char* const texts[] = {
        "",
        "garbage\n",
        "REGISTRY-STORE 2\n[a]\n",
        "REGISTRY-STORE 1\n\"v\"=dword:00000001\n",           // value before any key
        "REGISTRY-STORE 1\n[a\n",                             // unterminated key line
        "REGISTRY-STORE 1\n[a\\\\b]\n",                       // empty key name
        "REGISTRY-STORE 1\n[a]\n\"v\"=dword:1\n",             // short dword
        "REGISTRY-STORE 1\n[a]\n\"v\"=dword:0000000g\n",      // not hex
        "REGISTRY-STORE 1\n[a]\n\"v\"=qword:00000001\n",      // short qword
        "REGISTRY-STORE 1\n[a]\n\"v\"=hex:0,01\n",            // odd byte
        "REGISTRY-STORE 1\n[a]\n\"v\"=hex:01,02,\n",          // trailing comma
        "REGISTRY-STORE 1\n[a]\n\"v\"=hex:01;02\n",           // wrong separator
        "REGISTRY-STORE 1\n[a]\n\"v\"=hex(99999999999):01\n", // type beyond 32 bits
        "REGISTRY-STORE 1\n[a]\n\"v\"=hex():01\n",
        "REGISTRY-STORE 1\n[a]\n\"v\"=\"open\n",            // unterminated text
        "REGISTRY-STORE 1\n[a]\n\"v\"=\"a\"b\n",            // junk after the text
        "REGISTRY-STORE 1\n[a]\n\"v\"=\"\\q\"\n",           // unknown escape
        "REGISTRY-STORE 1\n[a]\n\"v\"=\"\\u12\"\n",         // short \u escape
        "REGISTRY-STORE 1\n[a]\n\"v\"dword:00000001\n",     // no '='
        "REGISTRY-STORE 1\n[a]\nv=dword:00000001\n",        // unquoted name
        "REGISTRY-STORE 1\n[a]\n\"v\"=sz:x\n",              // unknown form
        "REGISTRY-STORE\xff 1\n[a]\n",                      // a header that is not text
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        QString error;
        EXPECT_FALSE(ParseRegistryText(QByteArray(t), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// A line whose bytes are not text costs what it holds, not the file: the value (or the key with
// its values) is left out and named, everything else is read.
TEST(RegistryText, LinesThatAreNotTextAreLeftOutAndNamed) {
    const QByteArray text = "REGISTRY-STORE 1\n"
                            "; a comment \xfe that is not text\n"
                            "[S\\Settings]\n"
                            "\"Splash\"=dword:00000001\n"
                            "\"Folder\"=\"/data/caf\xe9\"\n"
                            "\"B\xff" "d\"=dword:00000002\n"
                            "\"Max\"=dword:00000004\n"
                            "[S\\Odd\xff]\n"
                            "\"In\"=dword:00000005\n"
                            "[S\\Recent]\n"
                            "\"File1\"=\"/a.tif\"\r\n";
    QString error;
    QStringList dropped;
    const std::optional<RegistryNode> root = ParseRegistryText(text, &error, &dropped);
    ASSERT_TRUE(root) << error.toStdString();
    EXPECT_EQ(dropped, (QStringList{QStringLiteral("S\\Settings\\Folder"),
                                    QStringLiteral("S\\Settings\\B\uFFFDd"),
                                    QStringLiteral("S\\Odd\uFFFD")}));
    const RegistryNode* settings = root->find({QStringLiteral("S"), QStringLiteral("Settings")});
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->values().size(), 2u);
    ASSERT_NE(settings->value(QStringLiteral("Max")), nullptr);
    EXPECT_EQ(settings->value(QStringLiteral("Max"))->toDword(), 4u);
    EXPECT_EQ(settings->value(QStringLiteral("Folder")), nullptr);
    // The key whose name is not text went with its value; the key after it was read.
    ASSERT_NE(root->child(QStringLiteral("S")), nullptr);
    EXPECT_EQ(root->child(QStringLiteral("S"))->children().size(), 2u);
    const RegistryNode* recent = root->find({QStringLiteral("S"), QStringLiteral("Recent")});
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->value(QStringLiteral("File1")), nullptr);
    EXPECT_EQ(recent->value(QStringLiteral("File1"))->toString(), QStringLiteral("/a.tif"));
}

TEST(RegistryText, CommentsBlankLinesAndWindowsLineEndsAreAccepted) {
    const QByteArray text = "REGISTRY-STORE 1\r\n; set by hand\r\n\r\n[SYSTEM]\r\n"
                            "\"Magic\"=dword:005a3c91\r\n";
    const auto root = ParseRegistryText(text, nullptr);
    ASSERT_TRUE(root);
    const RegistryNode* sys = root->find({"system"});
    ASSERT_NE(sys, nullptr);
    ASSERT_NE(sys->value("magic"), nullptr);
    EXPECT_EQ(sys->value("magic")->toDword(), 0x5A3C91u);
}

// A profile as the program writes it now: the note after the header says it ends with the end
// line, so a copy cut short anywhere is told from a whole one.
const QByteArray kWholeProfile =
    "REGISTRY-STORE 1\n"
    "; This file ends with the line \"; end of file\". A copy without it was cut short.\n"
    "[Software\\Corvane\\Settings]\n"
    "\"SplashWnd\"=dword:00000001\n"
    "\"Target\"=\"M42 Orion\"\n"
    "[Software\\Corvane\\Workspace]\n"
    "\"FrameGeometry\"=hex:01,02\n"
    "; end of file\n";

TEST(RegistryText, TheWholeFileNoteAndEndLineAreWritten)
{
    RegistryNode root;
    RegistryNode& settings = root.ensure({"Software", "Corvane", "Settings"});
    settings.setValue("SplashWnd", RegistryValue::fromDword(1));
    settings.setValue("Target", RegistryValue::fromString("M42 Orion"));
    root.ensure({"Software", "Corvane", "Workspace"})
        .setValue("FrameGeometry", RegistryValue::fromBinary(QByteArray("\x01\x02", 2)));
    EXPECT_EQ(SerializeRegistryText(root), kWholeProfile);
    EXPECT_EQ(SerializeRegistryText(RegistryNode()),
              "REGISTRY-STORE 1\n"
              "; This file ends with the line \"; end of file\". A copy without it was cut short.\n"
              "; end of file\n");
}

TEST(RegistryText, AFileThatSaysItIsWholeIsRefusedWhenCutShort)
{
    // Every cut after the header loses something, at a line end or inside a line.
    const qsizetype header = qsizetype(sizeof "REGISTRY-STORE 1"); // with its line end
    for (qsizetype n = 1; n < kWholeProfile.size() - 1; ++n) {
        if (n == header)
            continue; // the header alone: the empty store of any earlier version (below)
        SCOPED_TRACE(kWholeProfile.left(n).toStdString());
        QString error;
        EXPECT_FALSE(ParseRegistryText(kWholeProfile.left(n), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(ParseRegistryText(kWholeProfile.left(kWholeProfile.lastIndexOf("; end")), &error));
    EXPECT_EQ(error.toStdString(), "line 7: the file was cut short: its end line is missing");

    // Whole: with or without the last line end, with Windows line ends, blank lines at the
    // end, or a key added by hand after the end line.
    QByteArray windows = kWholeProfile;
    windows.replace("\n", "\r\n");
    const QByteArray whole[] = {
        kWholeProfile,
        kWholeProfile.chopped(1),
        windows,
        kWholeProfile + "\n\n",
        kWholeProfile + "[Software\\Corvane\\Added]\n\"ByHand\"=dword:00000002\n",
    };
    for (const QByteArray& text : whole) {
        SCOPED_TRACE(text.toStdString());
        QString why;
        const auto root = ParseRegistryText(text, &why);
        ASSERT_TRUE(root) << why.toStdString();
        const RegistryNode* settings = root->find({"Software", "Corvane", "Settings"});
        ASSERT_NE(settings, nullptr);
        ASSERT_NE(settings->value("Target"), nullptr);
        EXPECT_EQ(settings->value("Target")->toString(), QStringLiteral("M42 Orion"));
    }
}

TEST(RegistryText, FilesWithoutTheNoteReadAsBefore)
{
    // Profiles of earlier versions and system files written by hand carry no note: cut at a
    // line end they are still well formed, and are read as they are.
    const QByteArray earlier = "REGISTRY-STORE 1\n[Software\\Corvane\\Settings]\n"
                               "\"SplashWnd\"=dword:00000001\n\"Target\"=\"M42 Orion\"\n";
    struct Case {
        qsizetype length;
        int values; // in the settings key
    };
    const Case cases[] = {{earlier.size(), 2}, {earlier.indexOf("\"Target"), 1},
                          {earlier.indexOf("\"Splash"), 0}, {17, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(earlier.left(c.length).toStdString());
        QString error;
        const auto root = ParseRegistryText(earlier.left(c.length), &error);
        ASSERT_TRUE(root) << error.toStdString();
        const RegistryNode* settings = root->find({"Software", "Corvane", "Settings"});
        if (c.values < 0) {
            EXPECT_EQ(settings, nullptr);
            continue;
        }
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(int(settings->values().size()), c.values);
    }
    // A comment of the hand's own after the header is no cut-off note.
    EXPECT_TRUE(ParseRegistryText("REGISTRY-STORE 1\n; This\n", nullptr));
}

// A key line "[k\\k\\...]" of the given depth, each name `width` characters long.
QByteArray DeepKeyLine(int depth, int width)
{
    const QByteArray name(width, 'k');
    QByteArray line = "[" + name;
    for (int i = 1; i < depth; ++i)
        line += "\\" + name;
    return line + "]\n";
}

TEST(RegistryText, KeysDeeperThanTheRegistryAllowsAreRefused)
{
    // The Windows registry's own limit: 512 levels.
    struct Case {
        int depth;
        bool accepted;
    };
    for (const Case c : {Case{1, true}, Case{512, true}, Case{513, false}, Case{30000, false}}) {
        SCOPED_TRACE(c.depth);
        const QByteArray text =
            "REGISTRY-STORE 1\n" + DeepKeyLine(c.depth, 1) + "\"v\"=dword:00000007\n";
        QString error;
        const auto root = ParseRegistryText(text, &error);
        EXPECT_EQ(bool(root), c.accepted) << error.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(error, QStringLiteral("line 2: key path deeper than 512 levels"));
        }
        EXPECT_EQ(
            bool(SplitRegistryPath(QString::fromLatin1(DeepKeyLine(c.depth, 1).mid(1).chopped(2)))),
            c.accepted);
    }
}

TEST(RegistryText, TextOfADeepKeyIsNoLongerThanTheTextItCameFrom)
{
    // 512 levels of 255-character names: one line of 131 kB. Writing the path of every key
    // on the way down would make 512 lines of 65 kB on average.
    const QByteArray text = "REGISTRY-STORE 1\n" + DeepKeyLine(512, 255) + "\"v\"=dword:00000007\n";
    const auto root = ParseRegistryText(text, nullptr);
    ASSERT_TRUE(root);
    const QByteArray written = SerializeRegistryText(*root);
    EXPECT_EQ(written, "REGISTRY-STORE 1\n" + QByteArray(kRegistryWholeNote) + "\n" +
                           DeepKeyLine(512, 255) + "\"v\"=dword:00000007\n; end of file\n");
    // A key between others that holds values is written too; an empty leaf as well.
    RegistryNode tree;
    tree.ensure({"a", "b", "c"});
    tree.ensure({"a", "b"}).setValue("x", RegistryValue::fromDword(1));
    tree.ensure({"a", "d"});
    EXPECT_EQ(SerializeRegistryText(tree),
              "REGISTRY-STORE 1\n" + QByteArray(kRegistryWholeNote) +
                  "\n[a\\b]\n\"x\"=dword:00000001\n[a\\b\\c]\n[a\\d]\n; end of file\n");
}

TEST(RegistryText, TreesFarDeeperThanTheStackAreCopiedWrittenAndFreed)
{
    // Made in memory past every limit of the reader: copying, writing and destroying must
    // not recurse once per level.
    const int depth = 200000;
    QStringList path;
    for (int i = 0; i < depth; ++i)
        path << QStringLiteral("k");
    auto tree = std::make_unique<RegistryNode>();
    tree->ensure(path).setValue("bottom", RegistryValue::fromDword(42));
    auto copy = std::make_unique<RegistryNode>(*tree);
    tree.reset();
    int levels = 0;
    const RegistryNode* n = copy.get();
    while (!n->children().empty()) {
        ASSERT_EQ(n->children().size(), 1u);
        n = &n->children().front();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    ASSERT_NE(n->value("bottom"), nullptr);
    EXPECT_EQ(n->value("bottom")->toDword(), 42u);
    const QByteArray text = SerializeRegistryText(*copy);
    EXPECT_EQ(text.count('\n'), 5); // header, note, the one key line, its value, end line
    RegistryNode assigned;
    assigned = *copy;
    copy.reset();
    EXPECT_EQ(SerializeRegistryText(assigned), text);
}

TEST(RegistryText, ManyKeysAndValuesSideBySideReadInLinearTime)
{
    // 200,000 keys under one parent and 200,000 values in one key: a search along the
    // siblings for every line would take minutes.
    const int count = 200000;
    QByteArray text = "REGISTRY-STORE 1\n";
    text.reserve(count * 40);
    for (int i = 0; i < count; ++i)
        text += "[p\\k" + QByteArray::number(i) + "]\n";
    text += "[V]\n";
    for (int i = 0; i < count; ++i)
        text += "\"v" + QByteArray::number(i) + "\"=dword:00000001\n";
    // Names given again in another case are the same key and value.
    text += "[P\\K7]\n\"Late\"=dword:00000002\n[v]\n\"V5\"=dword:00000003\n";
    const auto start = std::chrono::steady_clock::now();
    const auto root = ParseRegistryText(text, nullptr);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(root);
    EXPECT_LT(seconds, 30.0);
    ASSERT_EQ(root->children().size(), 2u);
    const RegistryNode& p = root->children()[0];
    ASSERT_EQ(p.children().size(), size_t(count));
    EXPECT_EQ(p.children()[7].name(), "k7");
    ASSERT_NE(p.children()[7].value("late"), nullptr);
    const RegistryNode& v = root->children()[1];
    EXPECT_EQ(v.name(), "V");
    ASSERT_EQ(v.values().size(), size_t(count));
    EXPECT_EQ(v.values()[5].name, "v5");
    EXPECT_EQ(v.values()[5].value.toDword(), 3u);
}

} // namespace
