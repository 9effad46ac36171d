// Registry file text: exact round trips of awkward values and refusal of damaged text.
#include "platform/win/RegistryText.h"

#include <gtest/gtest.h>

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
        "REGISTRY-STORE 1\n[a]\n\"\xff\"=dword:00000001\n", // not UTF-8
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        QString error;
        EXPECT_FALSE(ParseRegistryText(QByteArray(t), &error));
        EXPECT_FALSE(error.isEmpty());
    }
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

} // namespace
