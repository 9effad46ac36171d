// CCameraLiveStackDlg: stacks the live frames of the camera as they arrive (astronomy
// edition): the stacker takes each frame in place of the window and hands the stacked picture
// back to be shown.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <atomic>
#include <mutex>

class CFocusEdit;
class CUpDownControl;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTimer;

// The profile's frame count held to 1..99 (values of 100 and more, read unsigned, become 99).
int32_t LiveStackNumberFromProfile(int32_t stored);
// The localisation key of a stacker status code; null for codes it does not name.
const char* LiveStackStatusKey(int32_t code);

class CCameraLiveStackDlg : public CCameraBaseDlg {
public:
    explicit CCameraLiveStackDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    ~CCameraLiveStackDlg() override;

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    // The camera is let go, or its source is closing: stacking ends while the source is still
    // there to be unhooked.
    void DetachCallbacks() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;

    bool stacking() const;
    uint32_t inputCount() const { return m_inputCount.load(); }
    uint32_t outputCount() const { return m_outputCount.load(); }
    QCheckBox* enableBox() const { return m_enable; }
    QCheckBox* alignBox() const { return m_align; }
    CFocusEdit* numberEdit() const { return m_number; }
    CUpDownControl* numberSpin() const { return m_spin; }
    QRadioButton* additive() const { return m_additive; }
    QRadioButton* average() const { return m_average; }
    QRadioButton* planet() const { return m_planet; }
    QRadioButton* deepSky() const { return m_deepSky; }
    QString inputText() const;
    QString outputText() const;
    QString statusText() const;
    // The counters' timer tick (every second).
    void ShowCounters();

private:
    void OnEnable();
    void OnAlign();
    void ApplyNumber();
    void StartStacking();
    void StopStacking();
    void UpdateControlStates();
    void ShowStatus();
    static void FrameIn(void* context, const void* pixels, int32_t width, int32_t height);
    static void StackerStatus(void* context, const void* pixels, int32_t width, int32_t height,
                              int32_t code, const void* result);

    CFocusEdit* m_number;
    CUpDownControl* m_spin;
    QCheckBox* m_enable;
    QCheckBox* m_align;
    QRadioButton* m_additive;
    QRadioButton* m_average;
    QRadioButton* m_planet;
    QRadioButton* m_deepSky;
    QLabel* m_input;
    QLabel* m_output;
    QLabel* m_status;
    QTimer* m_timer;

    // The stacker, guarded so that a frame arriving on the capture thread never reaches one
    // that is being taken down.
    mutable std::mutex m_stackerMutex;
    void* m_stacker = nullptr;
    uint64_t m_hookedHandle = 0; // the source whose frames are hooked, 0 none
    std::atomic<void*> m_frameReturn[2] = {nullptr, nullptr};
    std::atomic<const char*> m_statusKey{nullptr};
    std::atomic<uint32_t> m_inputCount{0};
    std::atomic<uint32_t> m_outputCount{0};
};
