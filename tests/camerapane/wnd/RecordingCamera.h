// A camera interface that records every call the panels make and answers from its fields.
#pragma once

#include "camerapane/CameraControl.h"
#include "camerapane/records/PresetRecord.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// Stands in for a camera by keeping its settings in public fields. Getters answer from those
// fields and leave no trace in calls; setters and actions append one line of text, and most
// setters also store the value so that a later read returns it. A test fills the fields, drives a
// panel, then compares calls in order, using clear() to drop what opening the panel caused.
// Registered callbacks are held but not run here, so a test has to invoke them itself.
class RecordingCamera : public CameraControl {
public:
    QStringList calls;
    // Empties the log alone; settings, presets and callbacks keep their state.
    void clear() { calls.clear(); }

    // Answers.
    int32_t chrome = 0;
    int32_t hflip = 0, vflip = 0;
    // These values, the gains and the two resolutions match what PanelTest puts in its own camera
    // and model record, so a panel sees one consistent model. Change both places together.
    int32_t temperature = 5000, tint = 900;
    std::array<int32_t, 3> gains{10, -20, 30};
    std::array<uint16_t, 4> low{0, 0, 0, 0}, high{255, 255, 255, 255};
    uint16_t levelMode = 0;
    // An option absent from this map counts as unsupported, which is different from one stored as
    // 0.
    std::map<uint32_t, int32_t> options;
    std::vector<std::pair<int32_t, int32_t>> resolutions{{1280, 960}, {640, 480}};
    // Index 0 selects 1280 x 960, the size the initial roi covers in full.
    uint32_t eSize = 0;
    std::array<uint32_t, 4> roi{0, 0, 1280, 960};
    uint32_t rawFourcc = 0, rawDepth = 8;
    std::vector<PresetRecord> presets;
    bool hasPresets = true;
    // The same text as the model name in PanelTest, so presets start out belonging to the attached
    // model.
    std::u16string presetModel = u"Zeplo-A";
    int32_t addResult = 0;
    // Callbacks the panels registered.
    HistogramBlocksCallback histogram = nullptr;
    void* histogramContext = nullptr;
    TempTintCallback awb = nullptr;
    WbGainCallback awbGains = nullptr;
    // Shared by AwbOnce and AwbInit: whichever was called last decides the context, while the two
    // callback pointers are kept apart.
    void* awbContext = nullptr;

    int32_t get_Chrome(int32_t* v) override
    {
        *v = chrome;
        return 0;
    }
    // The log entry is made even when the value is unchanged, so a redundant write by a panel
    // shows up in calls.
    int32_t put_Chrome(int32_t v) override
    {
        calls << QString("put_Chrome %1").arg(v);
        chrome = v;
        return 0;
    }
    int32_t get_HFlip(int32_t* v) override
    {
        *v = hflip;
        return 0;
    }
    int32_t put_HFlip(int32_t v) override
    {
        calls << QString("put_HFlip %1").arg(v);
        hflip = v;
        return 0;
    }
    int32_t get_VFlip(int32_t* v) override
    {
        *v = vflip;
        return 0;
    }
    int32_t put_VFlip(int32_t v) override
    {
        calls << QString("put_VFlip %1").arg(v);
        vflip = v;
        return 0;
    }
    int32_t get_TempTint(int32_t* t, int32_t* n) override
    {
        *t = temperature;
        *n = tint;
        return 0;
    }
    int32_t put_TempTint(int32_t t, int32_t n) override
    {
        calls << QString("put_TempTint %1 %2").arg(t).arg(n);
        temperature = t;
        tint = n;
        return 0;
    }
    int32_t get_WhiteBalanceGain(int32_t g[3]) override
    {
        std::copy(gains.begin(), gains.end(), g);
        return 0;
    }
    int32_t put_WhiteBalanceGain(const int32_t g[3]) override
    {
        calls << QString("put_WhiteBalanceGain %1 %2 %3").arg(g[0]).arg(g[1]).arg(g[2]);
        std::copy(g, g + 3, gains.begin());
        return 0;
    }
    // Reports success at once without a result. The test later calls awb with awbContext to play
    // the camera finishing.
    int32_t AwbOnce(TempTintCallback cb, void* ctx) override
    {
        calls << "AwbOnce";
        awb = cb;
        awbContext = ctx;
        return 0;
    }
    int32_t AwbInit(WbGainCallback cb, void* ctx) override
    {
        calls << "AwbInit";
        awbGains = cb;
        awbContext = ctx;
        return 0;
    }
    int32_t get_Option(uint32_t o, int32_t* v) override
    {
        // An unknown option returns NotImpl and leaves *v untouched, so a caller has to look at
        // the result before using the value.
        auto it = options.find(o);
        if (it == options.end())
            return CameraResult::NotImpl;
        *v = it->second;
        return 0;
    }
    int32_t put_Option(uint32_t o, int32_t v) override
    {
        calls << QString("put_Option %1 %2").arg(o).arg(v);
        // Creates the entry if needed, so an option that was unsupported becomes readable after
        // the first write.
        options[o] = v;
        return 0;
    }
    int32_t get_ResolutionNumber() override { return int32_t(resolutions.size()); }
    int32_t get_Resolution(uint32_t i, int32_t* w, int32_t* h) override
    {
        // Valid indexes are 0 and 1 with the initial list; index 2 is refused and neither output
        // is written.
        if (i >= resolutions.size())
            return CameraResult::InvalidArg;
        *w = resolutions[i].first;
        *h = resolutions[i].second;
        return 0;
    }
    int32_t get_eSize(uint32_t* i) override
    {
        *i = eSize;
        return 0;
    }
    int32_t put_eSize(uint32_t i) override
    {
        calls << QString("put_eSize %1").arg(i);
        // Stored without a check against resolutions, and the roi is left as it was.
        eSize = i;
        return 0;
    }
    int32_t get_Roi(uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) override
    {
        *x = roi[0];
        *y = roi[1];
        *w = roi[2];
        *h = roi[3];
        return 0;
    }
    int32_t put_Roi(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override
    {
        calls << QString("put_Roi %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h);
        roi = {x, y, w, h};
        return 0;
    }
    int32_t get_LevelRange(uint16_t l[4], uint16_t h[4]) override
    {
        std::copy(low.begin(), low.end(), l);
        std::copy(high.begin(), high.end(), h);
        return 0;
    }
    int32_t put_LevelRange(const uint16_t l[4], const uint16_t h[4]) override
    {
        // Placeholders are filled in ascending order, lows first: the initial ranges would read
        // "put_LevelRange 0,0,0,0 255,255,255,255". The fields low and high are not changed, so
        // later reads still give the test's own values.
        calls << QString("put_LevelRange %1,%2,%3,%4 %5,%6,%7,%8")
                     .arg(l[0])
                     .arg(l[1])
                     .arg(l[2])
                     .arg(l[3])
                     .arg(h[0])
                     .arg(h[1])
                     .arg(h[2])
                     .arg(h[3]);
        return 0;
    }
    int32_t LevelRangeAuto() override
    {
        calls << "LevelRangeAuto";
        return 0;
    }
    int32_t put_HistogramCallback(HistogramBlocksCallback cb, void* ctx, int32_t mode) override
    {
        // A null callback means unregistering and is logged as "null", so a test can check that a
        // panel lets go of the camera.
        calls << QString("put_HistogramCallback %1 %2").arg(cb ? "set" : "null").arg(mode);
        histogram = cb;
        histogramContext = ctx;
        return 0;
    }
    int32_t put_ChromeCallback(NotifyCallback cb, void*) override
    {
        // Neither the callback nor its context is kept; the log entry is all that remains of the
        // call.
        calls << QString("put_ChromeCallback %1").arg(cb ? "set" : "null");
        return 0;
    }
    int32_t get_LevelRangeV2(uint16_t* mode, uint16_t l[4], uint16_t h[4]) override
    {
        *mode = levelMode;
        // Goes through get_LevelRange so that both versions report the same low and high fields.
        return get_LevelRange(l, h);
    }
    int32_t put_LevelRangeV2(uint16_t mode, const uint16_t* l, const uint16_t* h) override
    {
        QString text = QString("put_LevelRangeV2 %1").arg(mode);
        // Either pointer may be null, and then the entry holds just the mode, for example
        // "put_LevelRangeV2 3". The mode is not stored in levelMode.
        if (l && h)
            text += QString(" %1,%2,%3,%4 %5,%6,%7,%8")
                        .arg(l[0])
                        .arg(l[1])
                        .arg(l[2])
                        .arg(l[3])
                        .arg(h[0])
                        .arg(h[1])
                        .arg(h[2])
                        .arg(h[3]);
        calls << text;
        return 0;
    }
    int32_t get_RawFormat(uint32_t* f, uint32_t* d) override
    {
        *f = rawFourcc;
        *d = rawDepth;
        return 0;
    }
    int32_t get_PresetCount() override
    {
        // An empty list gives 0, a camera that has presets but none saved; hasPresets = false
        // gives NotImpl, a camera without the feature.
        return hasPresets ? int32_t(presets.size()) : CameraResult::NotImpl;
    }
    int32_t get_PresetModel(char16_t name[64]) override
    {
        std::copy(presetModel.begin(), presetModel.end(), name);
        return 0;
    }
    int32_t get_Preset(int32_t i, void* r) override
    {
        // The sign is tested first because a negative index cast to size_t would become a huge
        // number.
        if (i < 0 || size_t(i) >= presets.size())
            return -1;
        // Copies the whole record as raw bytes, so the caller's buffer must have room for a full
        // PresetRecord.
        std::copy(presets[size_t(i)].bytes.begin(), presets[size_t(i)].bytes.end(),
                  static_cast<uint8_t*>(r));
        return 0;
    }
    int32_t AddPreset(const char16_t* name) override
    {
        calls << QString("AddPreset %1").arg(QString::fromUtf16(name));
        // Comes after the log entry, so a refused preset still appears in calls while the list
        // does not grow. Set addResult below zero to play a refusal.
        if (addResult < 0)
            return addResult;
        PresetRecord r;
        r.setName(name);
        presets.push_back(r);
        return 0;
    }
    int32_t ApplyPreset(int32_t i) override
    {
        // Just logged: the settings fields do not change, so a panel reading back afterwards sees
        // the old values.
        calls << QString("ApplyPreset %1").arg(i);
        return 0;
    }
    int32_t UpdatePreset(int32_t i) override
    {
        calls << QString("UpdatePreset %1").arg(i);
        return 0;
    }
    int32_t put_Presets(const void* r, uint32_t n) override
    {
        calls << QString("put_Presets %1 %2").arg(r ? "records" : "null").arg(n);
        const auto* p = static_cast<const PresetRecord*>(r);
        // Replaces the whole list rather than adding to it. A null pointer with a count of 0 is an
        // empty range and clears the list, logged as "put_Presets null 0".
        presets.assign(p, p + n);
        return 0;
    }
};
