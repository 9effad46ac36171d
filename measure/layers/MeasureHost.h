// Program-wide measurement state: the host callback, the pane hooks, the loading flag and the
// controller list.
#pragma once

#include "measure/layers/MeasureEvent.h"
#include "platform/win/WindowMessage.h"

#include <QString>

#include <functional>
#include <vector>

class MeasureController;
class Shape;

// Installed by the application at start-up: (event code, view window or null, argument).
using MeasureHostCallbackFn = std::function<void(MeasureEvent, WindowHandle, const void*)>;

// What the measurement panes (list, layer pane, property list) do on an event; set when the
// panes are made. Every hook may be empty.
struct MeasurePaneHooks {
    // Refresh the panes for an announced event of a controller.
    std::function<void(MeasureController&, MeasureEvent, const void*)> routeEvent;
    // A shape changed: redraw its list rows and refresh the property list (keepCaches as the
    // change record's flags).
    std::function<void(MeasureController&, const ShapeChange&, bool keepCaches)> shapeChanged;
    // The current length unit changed: the list redraws its rows, the property list
    // re-collects its measured values.
    std::function<void()> unitChanged;
    // Another controller became the active one (a window was activated): the panes show its
    // shapes, never those of the window left behind.
    std::function<void()> activeChanged;
};

// Message-box flags and answers of the measurement messages.
namespace MeasureBox {
inline constexpr uint32_t YesNo = 0x4;
inline constexpr uint32_t IconStop = 0x10;
inline constexpr uint32_t IconQuestion = 0x20;
// No is the default button: questions whose Yes removes measurements.
inline constexpr uint32_t DefButton2 = 0x100;
inline constexpr int IdOk = 1;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
} // namespace MeasureBox

struct MeasureHostState {
    MeasureHostCallbackFn hostCallback;
    // Shows a localised message (text already fetched) and returns the answer; without it
    // questions are answered Yes.
    std::function<int(const QString& text, uint32_t flags)> messageBox;
    // Asks the length of a new scale bar: in pixels (value starts at 100) or in the current
    // unit (starts at 0); false when cancelled.
    std::function<bool(bool inPixels, double& value)> askScaleBarLength;
    // Edits an annotation text in the text dialog; false when cancelled (text unchanged).
    std::function<bool(QString& text)> editText;
    MeasurePaneHooks panes;
    // The measurement list's deletion log: on while a file is chosen; appends the rows of
    // shapes about to be deleted (both may be empty).
    std::function<bool()> deletionLogOn;
    // True when the rows are written (or on their way); false when they could not be and the
    // user, told so, chose to keep the shapes (mayKeep: the deletion can still be stopped).
    std::function<bool(const std::vector<Shape*>&, bool mayKeep)> appendToDeletionLog;
    // The file whose measurements are being read: its readers' messages name it, since one
    // message id serves every kind of file (empty: a blob from the clipboard or memory).
    QString blobFile;
    bool loading = false;   // set only while a blob rebuilds a controller
    bool astronomy = false; // astronomy edition: nothing is announced
    MeasureController* active = nullptr;
    std::vector<MeasureController*> controllers; // creation order
    // One-entry cache of FindMeasureController.
    WindowHandle cachedWindow;
    MeasureController* cachedController = nullptr;
};

// Shows the text of the localisation key with the flags, followed by the line of the file
// being read when there is one; the answer (Yes without a box).
int MeasureMessage(const char* key, uint32_t flags);

// Names the file whose measurements are read while it lives (see MeasureHostState::blobFile).
class MeasureBlobFileScope {
public:
    explicit MeasureBlobFileScope(const QString& path);
    ~MeasureBlobFileScope();
    MeasureBlobFileScope(const MeasureBlobFileScope&) = delete;
    MeasureBlobFileScope& operator=(const MeasureBlobFileScope&) = delete;

private:
    QString m_previous;
};

// The one record of the program.
MeasureHostState& MeasureHost();

// True when events may reach panes and the host: not loading, not the astronomy edition.
bool MeasureAnnouncingAllowed();

// Calls the host callback when installed (and announcing is allowed).
void CallMeasureHost(MeasureEvent event, WindowHandle view, const void* arg);

// Every controller gets its redraw flag set and its view repainted (after new settings).
// Every controller's Lua values are computed anew when next asked (the length unit changed).
void DropLuaValuesOfAllControllers();
void InvalidateAllMeasureViews();
