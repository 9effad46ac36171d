// CDialogColorComposite: the colour composite window, composing open images or live frames.
#pragma once

#include "multiimage/composite/CompositeArithmetic.h"
#include "multiimage/composite/CompositePresets.h"
#include "multiimage/wnd/CompositeResultNotice.h"
#include "platform/win/WindowMessage.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CListCtrlEx;
class MessageWindow;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
struct TesvikFrame;

// One image offered to the composite: its name, image and pixel scale.
struct CompositeEntry {
    QString name;
    const PackedDib* image = nullptr;
    double pixelScale = 0;
};

// The live camera the composite captures from.
struct CompositeLiveSource {
    uint64_t captureHandle = 0;
    bool cameraExposure = false; // the camera's exposure and gain can be read and set
    // Reads auto (0/1), exposure time (µs) and gain; false when it cannot.
    std::function<bool(int32_t& autoExposure, uint32_t& time, uint32_t& gain)> readExposure;
    std::function<void(int32_t autoExposure, uint32_t time, uint32_t gain)> applyExposure;
    // Formats an exposure time for the tooltips.
    std::function<QString(uint32_t microseconds)> formatExposure;
    int32_t width = 0;
    int32_t height = 0;
};

class CDialogColorComposite : public QDialog {
public:
    enum Mode { ImageMode = 0, LiveMode = 1 };

    // The image instance with the entries that fit together (same size, compatible depth);
    // null when a composite window is open already. owner receives message 1146.
    static CDialogColorComposite* LoadImages(QWidget* parent, WindowHandle owner,
                                             const std::vector<CompositeEntry>& entries);
    // The live instance; null when a composite window is open already.
    static CDialogColorComposite* StartLive(QWidget* parent, WindowHandle owner,
                                            CompositeLiveSource source);
    static bool AnyOpen();
    static CDialogColorComposite* ImageInstance();
    static CDialogColorComposite* LiveInstance();

    ~CDialogColorComposite() override;

    Mode mode() const { return m_mode; }
    // Live: the capture source whose frames it takes.
    uint64_t liveCaptureHandle() const { return m_live.captureHandle; }
    // Live: the source is about to go. Its frames and its camera are let go at once, and the
    // window closes (it is deleted from the event loop, so a dialog it runs ends first).
    void CloseForLostSource();
    // Under lock() in live mode.
    const CompositeModel& model() const { return m_model; }
    std::mutex& lock() const;
    const std::vector<CompositePreset>& presets() const { return m_presets; }
    CListCtrlEx* channelList() const { return m_list; }
    QComboBox* sourceCombo() const { return m_source; }
    int scope() const { return m_scope; }

    // The dialog's commands as its buttons run them.
    void OnChannelCommand(); // "Add" (and F8 in live mode)
    void OnDye();
    void OnDelete(uint32_t liveChoice = 0);
    void OnBestFit();
    void OnResetLevels();
    void OnResetAll();
    void SetScope(int scope);
    void Nudge(int dx, int dy); // dx, dy 0 with reset: "0,0"
    void ResetOffsets();
    void SetLevel(int which, int value); // 0 brightness, 1 contrast, 2 gamma
    void SelectRow(int row);
    void ToggleEnabled(int row);
    void ApplyPreset(int index);
    // Adds the current channels as a preset named name (false when nothing to save).
    bool SavePreset(const QString& name);
    void ReloadPresets();
    // The list the Preset menu offers (the profile's copy is written only by a save or the
    // management dialog).
    void SetPresets(std::vector<CompositePreset> presets) { m_presets = std::move(presets); }
    QString GetItemTip(int row) const;
    // Live: a copy of a row's captured frame as a drag carries it; null for a pending row.
    PackedDibPtr FrameForDrag(int row) const;
    // Live: a row dragged out of the list offers a copy of its frame to any drop target that
    // takes images (the main window opens it as a new image).
    void OnBeginDrag(int row);
    // Builds the preset menu as it opens.
    void BuildPresetMenu(QMenu* menu);
    // Live: the frame hook of the capture library.
    static void CompositeLiveFrameCallback(void* context, TesvikFrame* frame);
    // Live: compositions finished since the last result update (tests).
    int32_t composeCount() const { return m_composeCount.load(); }
    bool applyExposure() const { return m_applyExposure; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDialogColorComposite(Mode mode, QWidget* parent, WindowHandle owner);
    static QPointer<CDialogColorComposite>& Slot(Mode mode);
    void Reset();
    void BuildWindow();
    void FillChannelLists();
    void UpdateControls();
    void RequestCompose();
    void ComposeNow();
    void SendResult(intptr_t what);
    void AfterChange();
    int SelectedRow() const;
    CompositeChannel* SelectedChannel();
    int ChannelOfRow(int row) const;
    void SelectPendingLiveChannel();
    void WorkerLoop();
    void StopLive();
    void RunManagement();
    void RunSourceImages();

    Mode m_mode;
    WindowHandle m_owner;
    CompositeModel m_model;
    int m_scope = 1; // 0 All, 1 Selected
    int m_sourceIndex = 0;
    std::vector<CompositePreset> m_presets;
    std::map<uint32_t, QString> m_dyeNames;
    CompositeResultNotice m_notice;
    std::vector<int> m_rowChannel;
    std::vector<const PackedDib*> m_comboImages;

    // Live mode.
    CompositeLiveSource m_live;
    bool m_applyExposure = false;
    std::optional<uint32_t> m_liveTint;
    std::condition_variable m_wake;
    std::thread m_worker;
    bool m_running = false;
    bool m_newData = false;
    std::atomic<int32_t> m_composeCount{0};
    std::atomic<bool> m_windowExists{false};
    bool m_callbackInstalled = false;

    MessageWindow* m_messages = nullptr;
    QComboBox* m_source = nullptr;
    QPushButton* m_sources = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    CListCtrlEx* m_list = nullptr;
    QPushButton* m_dye = nullptr;
    QPushButton* m_preset = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_selected = nullptr;
    std::vector<QWidget*> m_adjustControls;
    QLabel* m_xText = nullptr;
    QLabel* m_yText = nullptr;
    QSlider* m_sliders[3] = {};
    QLabel* m_values[3] = {};
    QPushButton* m_bestFit = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_resetAll = nullptr;
    bool m_filling = false;
};
