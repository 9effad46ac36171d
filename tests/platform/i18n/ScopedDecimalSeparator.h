// Tests: the program's decimal separator set for one scope, as start-up sets it under a locale
// that writes it (',' as in German or French), and put back when the scope ends.
#pragma once

#include "platform/i18n/NumberText.h"

class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(QChar separator) : m_previous(DecimalSeparator())
    {
        SetDecimalSeparator(separator);
    }
    ~ScopedDecimalSeparator() { SetDecimalSeparator(m_previous); }
    ScopedDecimalSeparator(const ScopedDecimalSeparator&) = delete;
    ScopedDecimalSeparator& operator=(const ScopedDecimalSeparator&) = delete;

private:
    QChar m_previous;
};
