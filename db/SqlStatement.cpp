// Statement text with bound parameters.
#include "db/SqlStatement.h"

// Builds typed parameters and joins statement pieces, keeping text and parameters in step. Each
// factory sets the type tag and the fields that go with it, and the tag decides which fields count
// later.
DbParam DbParam::Int(int64_t v)
{
    DbParam p;
    p.type = Type::Int64;
    p.integer = v;
    return p;
}

DbParam DbParam::Real(double v)
{
    DbParam p;
    p.type = Type::Double;
    p.real = v;
    return p;
}

DbParam DbParam::Flag(bool v)
{
    DbParam p;
    p.type = Type::Bit;
    p.integer = v ? 1 : 0;
    return p;
}

DbParam DbParam::String(QString v)
{
    DbParam p;
    p.type = Type::Text;
    p.text = std::move(v);
    return p;
}

DbParam DbParam::DecimalText(QString v)
{
    DbParam p;
    p.type = Type::Decimal;
    p.text = std::move(v);
    return p;
}

DbParam DbParam::Bytes(const uint8_t* data, uint64_t size)
{
    DbParam p;
    p.type = Type::Binary;
    p.bytes = data;
    p.size = size;
    return p;
}

// The tag is compared first, so Int(1) and Flag(true) differ though both hold integer 1. Binary
// values compare by address and size, not content: equal bytes in two buffers are unequal.
bool DbParam::operator==(const DbParam& other) const
{
    if (type != other.type)
        return false;
    switch (type) {
    case Type::Null:
        return true;
    case Type::Int64:
    case Type::Bit:
        return integer == other.integer;
    case Type::Double:
        return real == other.real;
    case Type::Text:
    case Type::Decimal:
        return text == other.text;
    case Type::Binary:
        return bytes == other.bytes && size == other.size;
    }
    return false;
}

SqlStatement& SqlStatement::operator+=(const SqlStatement& more)
{
    text += more.text;
    params.insert(params.end(), more.params.begin(), more.params.end());
    return *this;
}

SqlStatement& SqlStatement::operator+=(const QString& more)
{
    text += more;
    return *this;
}

// The left side is taken by value, so the caller's statement stays unchanged.
SqlStatement operator+(SqlStatement a, const SqlStatement& b)
{
    a += b;
    return a;
}
