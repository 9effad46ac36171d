// A statement's text with its parameters: values from users travel as bound parameters, never
// inside the text.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct DbParam {
    enum class Type : uint8_t {
        Null,    // NULL
        Int64,   // a whole number
        Double,  // a floating-point number
        Bit,     // a yes/no value
        Text,    // wide text
        Decimal, // a number in its text form, for exact decimal columns
        Binary,  // bytes, sent in chunks while the statement runs (data at execution)
    };

    static DbParam Null() { return DbParam{}; }
    static DbParam Int(int64_t v);
    static DbParam Real(double v);
    static DbParam Flag(bool v);
    static DbParam String(QString v);
    static DbParam DecimalText(QString v);
    // The bytes are not copied: they must stay alive until the statement has run.
    static DbParam Bytes(const uint8_t* data, uint64_t size);

    bool operator==(const DbParam& other) const;

    Type type = Type::Null;
    int64_t integer = 0;
    double real = 0.0;
    QString text;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
};

struct SqlStatement {
    SqlStatement() = default;
    SqlStatement(QString t) : text(std::move(t)) {}
    SqlStatement(QString t, std::vector<DbParam> p) : text(std::move(t)), params(std::move(p)) {}

    // Appends text and parameters (the parameters follow those already held, as their "?"
    // markers follow in the text).
    SqlStatement& operator+=(const SqlStatement& more);
    SqlStatement& operator+=(const QString& more);
    bool operator==(const SqlStatement& other) const = default;

    QString text;
    std::vector<DbParam> params;
};

SqlStatement operator+(SqlStatement a, const SqlStatement& b);
