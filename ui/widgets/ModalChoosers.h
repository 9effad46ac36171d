// The modal file, folder, colour and font choosers the controls open, behind one hook so tests
// answer them without a modal loop.
#pragma once

#include "platform/win/ColorRef.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

// NewFile: a file that may not exist yet (one that does is chosen without an overwrite question:
// the caller opens it, it does not replace it).
enum class ChooserKind { OpenFile, NewFile, Folder, Colour, Font };

struct ChooserRequest {
    ChooserKind kind = ChooserKind::OpenFile;
    QString title;
    QString filter;  // file dialogs, in Qt's filter syntax
    QString initial; // file or folder path
    QString okText;  // the OK button's text, empty for the toolkit's
    COLORREF colour = 0;
    QFont font;
};

struct ChooserAnswer {
    QString path;
    COLORREF colour = 0;
    QFont font;
};

// Runs the chooser; empty when the user cancels.
std::optional<ChooserAnswer> RunChooser(QWidget* parent, const ChooserRequest& request);

using ChooserHook = std::function<std::optional<ChooserAnswer>(const ChooserRequest&)>;
// Replaces the modal choosers (tests); returns the previous hook.
ChooserHook SetChooserHook(ChooserHook hook);

// Answers the choosers for one scope and puts the previous hook back when the scope ends, also
// when a failed assertion leaves it early (the hook's captures die with the scope).
class ScopedChooserHook {
public:
    explicit ScopedChooserHook(ChooserHook hook) : m_previous(SetChooserHook(std::move(hook))) {}
    ~ScopedChooserHook() { SetChooserHook(std::move(m_previous)); }
    ScopedChooserHook(const ScopedChooserHook&) = delete;
    ScopedChooserHook& operator=(const ScopedChooserHook&) = delete;

private:
    ChooserHook m_previous;
};

// A filter in the class library's syntax ("All Files|*.*||") in Qt's ("All Files (*.*)").
QString QtFileFilter(const QString& classLibraryFilter);
