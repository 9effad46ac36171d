// FakeCameraControl: a camera interface for panel tests: it keeps the values a camera would
// (so reads give back what was written) and records every call that reaches it.
#pragma once

#include "camerapane/CameraControl.h"
#include "camerapane/records/PresetRecord.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Readable values in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Each camera call turns its name and arguments into text and passes it to log(), which records it
// and says whether the camera has the feature. Only then does the call check its arguments, change
// a field or fill its outputs, so failed calls appear in the record too and leave the fields as
// they were. The fields are public: a test sets them to shape the answers and reads them to see
// what a panel wrote. Registered callbacks are kept with their context, and none fires by itself;
// a test calls them, or uses AutoExposureMoved() for the exposure one.
class FakeCameraControl : public CameraControl {
public:
    // Every call, as "name(arguments)", in order.
    QStringList calls;
    // Calls whose name is in this list answer E_NOTIMPL (a camera without the feature).
    QStringList missing;
    // Calls, as "name(arguments)", that the camera refuses with E_INVALIDARG (a value it cannot
    // take); they change nothing.
    QStringList refused;

    // Both bounds are inclusive and are checked in put_ExpoTime(). Changing them later does not
    // move expo, so a test that narrows the range sets expo as well.
    uint32_t expMin = 100, expMax = 1000000, expDefault = 20000, expo = 20000;
    uint16_t gainMin = 100, gainMax = 1600, gainDefault = 100, gain = 100;
    // Kept as the number that was written, not reduced to on or off, so a panel that writes 2
    // reads 2 back.
    int32_t autoExpo = 0;
    uint16_t target = 120;
    int32_t policy = 0; // auto-exposure policy (option 16)
    // Callback and context belong together: put_ExpoCallback() replaces both and
    // AutoExposureMoved() passes the context back to the callback.
    NotifyCallback expoCallback = nullptr;
    void* expoContext = nullptr;
    int32_t hflip = 0, vflip = 0;
    int32_t temperature = 6503, tint = 1000;
    std::array<int32_t, 3> wbGain{0, 0, 0};
    int32_t mono = 0;
    // An index into resolutions, not a pixel count; 0 selects 1280 x 960 in the default list.
    uint32_t eSize = 0;
    // Options answered by get_Option (others: E_NOTIMPL).
    std::map<uint32_t, int32_t> options;
    // Width and height pairs. The position in the list is the number that get_Resolution(),
    // put_eSize() and get_Size() work with.
    std::vector<std::pair<int32_t, int32_t>> resolutions{{1280, 960}, {640, 480}};
    // In the order x, y, width, height. It starts as the whole of the first resolution and does
    // not follow eSize; a test that switches resolution sets it itself if it needs a match.
    std::array<uint32_t, 4> roi{0, 0, 1280, 960};
    // Four entries per bound. The level writes here only record their call, so these change when a
    // test assigns them, not when a panel writes.
    std::array<uint16_t, 4> low{0, 0, 0, 0}, high{255, 255, 255, 255};
    uint16_t levelMode = 0;
    uint32_t rawFourcc = 0, rawDepth = 8;
    std::vector<PresetRecord> presets;
    std::u16string presetModel = u"Zeplo-A";
    int32_t addResult = 0; // what AddPreset answers; negative: refused
    // Callbacks the panels registered.
    HistogramBlocksCallback histogram = nullptr;
    void* histogramContext = nullptr;
    TempTintCallback awb = nullptr;
    WbGainCallback awbGains = nullptr;
    // Shared by AwbOnce() and AwbInit(): the later of the two calls decides the context, so it
    // belongs to the callback registered last.
    void* awbContext = nullptr;
    uint16_t speed = 0;
    int32_t maxSpeed = 3;
    int32_t skip = 0;
    int32_t maxBitDepth = 8;
    std::array<uint16_t, 3> blackBalance{0, 0, 0};
    BlackBalanceCallback abb = nullptr;
    void* abbContext = nullptr;

    // Empties the record alone. Values, callbacks and the missing and refused lists stay, so a
    // test can set a panel up, clear, and then look at just the calls of the next step.
    void clear() { calls.clear(); }
    // The calls that change something: every call but the reads.
    QStringList changes() const
    {
        // The choice is made on the recorded text, not on the outcome, so a write that was
        // answered with an error is listed as well.
        QStringList out;
        for (const QString& c : calls)
            if (!c.startsWith(QLatin1String("get_")))
                out << c;
        return out;
    }

    // Calls recorded since the last clear whose text starts with prefix.
    QStringList callsStartingWith(const QString& prefix) const
    {
        // A plain text prefix: "put_Expo" matches put_ExpoTime, put_ExpoAGain and put_ExpoCallback
        // alike. Include the bracket, as in "put_ExpoTime(", to select one method.
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

    int32_t get_ExpTimeRange(uint32_t* mn, uint32_t* mx, uint32_t* def) override
    {
        if (!log(QStringLiteral("get_ExpTimeRange()")))
            return CameraResult::NotImpl;
        *mn = expMin, *mx = expMax, *def = expDefault;
        return CameraResult::Ok;
    }
    int32_t get_ExpoAGainRange(uint16_t* mn, uint16_t* mx, uint16_t* def) override
    {
        if (!log(QStringLiteral("get_ExpoAGainRange()")))
            return CameraResult::NotImpl;
        *mn = gainMin, *mx = gainMax, *def = gainDefault;
        return CameraResult::Ok;
    }
    int32_t get_ExpoTime(uint32_t* us) override { return getter("get_ExpoTime", us, expo); }
    // Answers from the same field as get_ExpoTime(), so the real and the requested time never
    // differ here.
    int32_t get_RealExpoTime(uint32_t* us) override { return getter("get_RealExpoTime", us, expo); }
    int32_t put_ExpoTime(uint32_t us) override
    {
        if (!log(QStringLiteral("put_ExpoTime(%1)").arg(us)))
            return CameraResult::NotImpl;
        // The check comes after log(), so a refused value still shows in the record. With the
        // default range, 50 is recorded as "put_ExpoTime(50)", answers InvalidArg and leaves expo
        // at 20000; 100 and 1000000 are accepted.
        if (us < expMin || us > expMax)
            return CameraResult::InvalidArg;
        expo = us;
        return CameraResult::Ok;
    }
    int32_t get_ExpoAGain(uint16_t* g) override { return getter("get_ExpoAGain", g, gain); }
    int32_t put_ExpoAGain(uint16_t g) override
    {
        if (!log(QStringLiteral("put_ExpoAGain(%1)").arg(g)))
            return CameraResult::NotImpl;
        // Both ends are allowed: with the defaults 100 and 1600 pass, while 99 and 1601 are
        // refused and gain keeps its value.
        if (g < gainMin || g > gainMax)
            return CameraResult::InvalidArg;
        gain = g;
        return CameraResult::Ok;
    }
    int32_t get_AutoExpoEnable(int32_t* m) override
    {
        return getter("get_AutoExpoEnable", m, autoExpo);
    }
    int32_t put_AutoExpoEnable(int32_t m) override
    {
        return setter(QStringLiteral("put_AutoExpoEnable(%1)").arg(m), autoExpo, m);
    }
    int32_t get_AutoExpoTarget(uint16_t* t) override
    {
        return getter("get_AutoExpoTarget", t, target);
    }
    int32_t put_AutoExpoTarget(uint16_t t) override
    {
        if (!log(QStringLiteral("put_AutoExpoTarget(%1)").arg(t)))
            return CameraResult::NotImpl;
        // The limits are fixed here, not fields: 16 and 220 are accepted, 15 and 221 are refused
        // with target unchanged.
        if (t < 16 || t > 220)
            return CameraResult::InvalidArg;
        target = t;
        return CameraResult::Ok;
    }
    int32_t put_ExpoCallback(NotifyCallback cb, void* ctx) override
    {
        // The record says "set" or "null" instead of the pointer, whose value could differ between
        // runs and could not be compared in a test.
        if (!log(QStringLiteral("put_ExpoCallback(%1)").arg(cb ? "set" : "null")))
            return CameraResult::NotImpl;
        // A null callback is stored like any other and so ends the registration;
        // AutoExposureMoved() tests for it before calling.
        expoCallback = cb;
        expoContext = ctx;
        return CameraResult::Ok;
    }
    int32_t get_Option(uint32_t option, int32_t* value) override
    {
        if (!log(QStringLiteral("get_Option(%1)").arg(option)))
            return CameraResult::NotImpl;
        // The policy has its own field, so this read succeeds without an entry in options.
        if (option == CameraOption::AutoExposurePolicy) {
            *value = policy;
            return CameraResult::Ok;
        }
        // find() rather than operator[], which would insert a 0 for an unknown option and make the
        // next read of it succeed.
        const auto it = options.find(option);
        if (it == options.end())
            return CameraResult::NotImpl;
        *value = it->second;
        return CameraResult::Ok;
    }
    int32_t put_Option(uint32_t option, int32_t value) override
    {
        // Built once because the same text serves both the record and the lookup in refused.
        const QString call = QStringLiteral("put_Option(%1,%2)").arg(option).arg(value);
        if (!log(call))
            return CameraResult::NotImpl;
        // The whole text is compared, arguments included: listing "put_Option(7,1)" refuses that
        // value and still lets put_Option(7,0) through. A name in missing, by contrast, stops the
        // call for all its arguments.
        if (refused.contains(call))
            return CameraResult::InvalidArg;
        // Creates the entry if there was none, so an option that had no answer before can be read
        // after its first accepted write.
        options[option] = value;
        return CameraResult::Ok;
    }
    // Triggered capture.
    uint32_t triggerExpo = 0;
    int32_t Trigger(uint16_t count) override
    {
        const QString call = QStringLiteral("Trigger(%1)").arg(count);
        if (!log(call))
            return CameraResult::NotImpl;
        // Nothing is captured and no picture is delivered; the record is the only trace of the
        // trigger. Listing "Trigger(1)" in refused makes a single shot fail while other counts
        // still succeed.
        return refused.contains(call) ? CameraResult::InvalidArg : CameraResult::Ok;
    }
    int32_t IoControl(uint32_t line, uint32_t type, int32_t out, int32_t* in) override
    {
        // A non-null in means the caller is reading, and out is then recorded as 0 whatever was
        // passed. IoControl(2,5,7,&v) gives "IoControl(2,5,0)" and sets v to 0; with a null in it
        // gives "IoControl(2,5,7)".
        if (!log(QStringLiteral("IoControl(%1,%2,%3)").arg(line).arg(type).arg(in ? 0 : out)))
            return CameraResult::NotImpl;
        if (in)
            *in = 0;
        return CameraResult::Ok;
    }
    int32_t put_ModeExpoTime(bool trigger, uint32_t us) override
    {
        // The flag picks the field: true writes triggerExpo, false writes the same expo that
        // get_ExpoTime() reads. Unlike put_ExpoTime(), this does not check the range.
        if (!log(QStringLiteral("put_ModeExpoTime(%1,%2)").arg(trigger ? 1 : 0).arg(us)))
            return CameraResult::NotImpl;
        (trigger ? triggerExpo : expo) = us;
        return CameraResult::Ok;
    }
    int32_t get_ModeExpoTime(bool trigger, uint32_t* us) override
    {
        // Recorded as "get_ModeExpoTime()" for both modes, because getter() writes no arguments;
        // the record does not tell which of the two times was asked for.
        return getter("get_ModeExpoTime", us, trigger ? triggerExpo : expo);
    }
    int32_t put_VignetEnable(int32_t on) override
    {
        return log(QStringLiteral("put_VignetEnable(%1)").arg(on)) ? CameraResult::Ok
                                                                   : CameraResult::NotImpl;
    }
    int32_t get_HFlip(int32_t* f) override { return getter("get_HFlip", f, hflip); }
    int32_t put_HFlip(int32_t f) override
    {
        return setter(QStringLiteral("put_HFlip(%1)").arg(f), hflip, f);
    }
    int32_t get_VFlip(int32_t* f) override { return getter("get_VFlip", f, vflip); }
    int32_t put_VFlip(int32_t f) override
    {
        return setter(QStringLiteral("put_VFlip(%1)").arg(f), vflip, f);
    }
    int32_t get_TempTint(int32_t* t, int32_t* n) override
    {
        if (!log(QStringLiteral("get_TempTint()")))
            return CameraResult::NotImpl;
        *t = temperature, *n = tint;
        return CameraResult::Ok;
    }
    int32_t put_TempTint(int32_t t, int32_t n) override
    {
        if (!log(QStringLiteral("put_TempTint(%1,%2)").arg(t).arg(n)))
            return CameraResult::NotImpl;
        temperature = t, tint = n;
        return CameraResult::Ok;
    }
    int32_t get_WhiteBalanceGain(int32_t g[3]) override
    {
        if (!log(QStringLiteral("get_WhiteBalanceGain()")))
            return CameraResult::NotImpl;
        // An array parameter is only a pointer, so its size is not checked: the caller must supply
        // room for three values. The same holds for the other array parameters of this class.
        std::copy(wbGain.begin(), wbGain.end(), g);
        return CameraResult::Ok;
    }
    int32_t put_WhiteBalanceGain(const int32_t g[3]) override
    {
        if (!log(QStringLiteral("put_WhiteBalanceGain(%1,%2,%3)").arg(g[0]).arg(g[1]).arg(g[2])))
            return CameraResult::NotImpl;
        std::copy(g, g + 3, wbGain.begin());
        return CameraResult::Ok;
    }
    int32_t get_Chrome(int32_t* m) override { return getter("get_Chrome", m, mono); }
    int32_t put_Chrome(int32_t m) override
    {
        return setter(QStringLiteral("put_Chrome(%1)").arg(m), mono, m);
    }
    int32_t get_eSize(uint32_t* i) override { return getter("get_eSize", i, eSize); }
    int32_t put_eSize(uint32_t i) override
    {
        // Stores any index without looking at resolutions. With the two default entries
        // put_eSize(2) succeeds, and it is get_Size() that then fails.
        return setter(QStringLiteral("put_eSize(%1)").arg(i), eSize, i);
    }

    int32_t get_Speed(uint16_t* v) override { return getter("get_Speed", v, speed); }
    int32_t put_Speed(uint16_t v) override
    {
        return setter(QStringLiteral("put_Speed(%1)").arg(v), speed, v);
    }
    int32_t hz = 2; // mains: 0 60 Hz, 1 50 Hz, 2 DC
    int32_t get_HZ(int32_t* v) override { return getter("get_HZ", v, hz); }
    int32_t put_HZ(int32_t v) override
    {
        if (!log(QStringLiteral("put_HZ(%1)").arg(v)))
            return CameraResult::NotImpl;
        hz = v;
        return CameraResult::Ok;
    }
    int32_t powerline = 1; // a video device's: 0 off, 1 50 Hz, 2 60 Hz
    int32_t getRange_PowerlineFrequency(int32_t* mn, int32_t* mx, int32_t* st, int32_t* def,
                                        int32_t* fl) override
    {
        if (!log(QStringLiteral("getRange_PowerlineFrequency()")))
            return CameraResult::NotImpl;
        *mn = 0, *mx = 3, *st = 1, *def = 1, *fl = 2;
        return CameraResult::Ok;
    }
    int32_t get_PowerlineFrequency(int32_t* v, int32_t* fl) override
    {
        if (!log(QStringLiteral("get_PowerlineFrequency()")))
            return CameraResult::NotImpl;
        *v = powerline, *fl = 2;
        return CameraResult::Ok;
    }
    int32_t put_PowerlineFrequency(int32_t v, int32_t fl) override
    {
        // The flags fl appear in the record but are not kept; get_PowerlineFrequency() reports 2
        // for them whatever was written.
        if (!log(QStringLiteral("put_PowerlineFrequency(%1,%2)").arg(v).arg(fl)))
            return CameraResult::NotImpl;
        powerline = v;
        return CameraResult::Ok;
    }
    int32_t fanMaxSpeed = 3;
    int32_t get_FanMaxSpeed() override
    {
        // The answer and the error code share the return value, so a caller has to tell a speed
        // from a failure by the number itself. get_MaxSpeed(), get_MaxBitDepth() and the count
        // calls work the same way.
        return log(QStringLiteral("get_FanMaxSpeed()")) ? fanMaxSpeed : CameraResult::NotImpl;
    }
    int32_t get_MaxSpeed() override
    {
        return log(QStringLiteral("get_MaxSpeed()")) ? maxSpeed : CameraResult::NotImpl;
    }
    int32_t get_Mode(int32_t* v) override { return getter("get_Mode", v, skip); }
    int32_t put_Mode(int32_t v) override
    {
        return setter(QStringLiteral("put_Mode(%1)").arg(v), skip, v);
    }
    int32_t get_MaxBitDepth() override
    {
        return log(QStringLiteral("get_MaxBitDepth()")) ? maxBitDepth : CameraResult::NotImpl;
    }
    int32_t get_BlackBalance(uint16_t o[3]) override
    {
        if (!log(QStringLiteral("get_BlackBalance()")))
            return CameraResult::NotImpl;
        std::copy(blackBalance.begin(), blackBalance.end(), o);
        return CameraResult::Ok;
    }
    int32_t put_BlackBalance(const uint16_t o[3]) override
    {
        if (!log(QStringLiteral("put_BlackBalance(%1,%2,%3)").arg(o[0]).arg(o[1]).arg(o[2])))
            return CameraResult::NotImpl;
        blackBalance = {o[0], o[1], o[2]};
        return CameraResult::Ok;
    }
    int32_t AbbOnce(BlackBalanceCallback cb, void* ctx) override
    {
        if (!log(QStringLiteral("AbbOnce()")))
            return CameraResult::NotImpl;
        // Only registers the callback. blackBalance does not change and nothing is called until
        // the test plays the camera's part with abb and abbContext.
        abb = cb;
        abbContext = ctx;
        return CameraResult::Ok;
    }

    int32_t AwbOnce(TempTintCallback cb, void* ctx) override
    {
        if (!log(QStringLiteral("AwbOnce()")))
            return CameraResult::NotImpl;
        // The balance is not computed here: temperature and tint keep their values, and the test
        // delivers a result by calling awb with awbContext.
        awb = cb;
        awbContext = ctx;
        return CameraResult::Ok;
    }
    int32_t AwbInit(WbGainCallback cb, void* ctx) override
    {
        if (!log(QStringLiteral("AwbInit()")))
            return CameraResult::NotImpl;
        awbGains = cb;
        awbContext = ctx;
        return CameraResult::Ok;
    }
    int32_t get_ResolutionNumber() override
    {
        return log(QStringLiteral("get_ResolutionNumber()")) ? int32_t(resolutions.size())
                                                             : CameraResult::NotImpl;
    }
    int32_t get_Resolution(uint32_t i, int32_t* w, int32_t* h) override
    {
        if (!log(QStringLiteral("get_Resolution(%1)").arg(i)))
            return CameraResult::NotImpl;
        // The index is unsigned, so this one comparison covers every bad value; the last valid
        // index is the list size minus one.
        if (i >= resolutions.size())
            return CameraResult::InvalidArg;
        *w = resolutions[i].first;
        *h = resolutions[i].second;
        return CameraResult::Ok;
    }
    int32_t get_Size(int32_t* w, int32_t* h) override
    {
        // log() stands first in the condition so that the call is recorded even when the index is
        // out of range. A missing feature and a bad index both answer InvalidArg here.
        if (!log(QStringLiteral("get_Size()")) || eSize >= resolutions.size())
            return CameraResult::InvalidArg;
        *w = resolutions[eSize].first;
        *h = resolutions[eSize].second;
        return CameraResult::Ok;
    }
    // Still resolutions (none unless the test lists some) and the one chosen.
    std::vector<std::pair<int32_t, int32_t>> stills;
    // An index into stills, meaningful only while that list has entries.
    uint32_t eStill = 0;
    int32_t get_StillResolutionNumber() override
    {
        return log(QStringLiteral("get_StillResolutionNumber()")) ? int32_t(stills.size())
                                                                  : CameraResult::NotImpl;
    }
    int32_t get_StillResolution(uint32_t i, int32_t* w, int32_t* h) override
    {
        if (!log(QStringLiteral("get_StillResolution(%1)").arg(i)))
            return CameraResult::NotImpl;
        if (i >= stills.size())
            return CameraResult::InvalidArg;
        *w = stills[i].first;
        *h = stills[i].second;
        return CameraResult::Ok;
    }
    int32_t get_eStillSize(uint32_t* i) override
    {
        // With no still resolutions there is no choice to report, so the call fails instead of
        // answering index 0.
        if (!log(QStringLiteral("get_eStillSize()")) || stills.empty())
            return CameraResult::InvalidArg;
        *i = eStill;
        return CameraResult::Ok;
    }
    int32_t put_eStillSize(uint32_t i) override
    {
        // Checked against the list, unlike put_eSize(): with two stills, index 2 is recorded but
        // refused and eStill stays as it was.
        if (!log(QStringLiteral("put_eStillSize(%1)").arg(i)) || i >= stills.size())
            return CameraResult::InvalidArg;
        eStill = i;
        return CameraResult::Ok;
    }
    int32_t get_StillSize(int32_t* w, int32_t* h) override
    {
        // The index is checked again because a test may shorten or empty stills after one was
        // chosen.
        if (!log(QStringLiteral("get_StillSize()")) || eStill >= stills.size())
            return CameraResult::InvalidArg;
        *w = stills[eStill].first;
        *h = stills[eStill].second;
        return CameraResult::Ok;
    }
    int32_t get_Roi(uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) override
    {
        if (!log(QStringLiteral("get_Roi()")))
            return CameraResult::NotImpl;
        *x = roi[0], *y = roi[1], *w = roi[2], *h = roi[3];
        return CameraResult::Ok;
    }
    int32_t put_Roi(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override
    {
        if (!log(QStringLiteral("put_Roi(%1,%2,%3,%4)").arg(x).arg(y).arg(w).arg(h)))
            return CameraResult::NotImpl;
        roi = {x, y, w, h};
        return CameraResult::Ok;
    }
    int32_t get_LevelRange(uint16_t l[4], uint16_t h[4]) override
    {
        if (!log(QStringLiteral("get_LevelRange()")))
            return CameraResult::NotImpl;
        std::copy(low.begin(), low.end(), l);
        std::copy(high.begin(), high.end(), h);
        return CameraResult::Ok;
    }
    int32_t put_LevelRange(const uint16_t l[4], const uint16_t h[4]) override
    {
        // The four low values come first, then the four high ones, as in
        // "put_LevelRange(0,0,0,0,255,255,255,255)".
        return log(QStringLiteral("put_LevelRange(%1,%2)").arg(Levels(l), Levels(h)))
                   ? CameraResult::Ok
                   : CameraResult::NotImpl;
    }
    int32_t LevelRangeAuto() override
    {
        return log(QStringLiteral("LevelRangeAuto()")) ? CameraResult::Ok : CameraResult::NotImpl;
    }
    int32_t put_HistogramCallback(HistogramBlocksCallback cb, void* ctx, int32_t mode) override
    {
        if (!log(QStringLiteral("put_HistogramCallback(%1,%2)").arg(cb ? "set" : "null").arg(mode)))
            return CameraResult::NotImpl;
        histogram = cb;
        histogramContext = ctx;
        return CameraResult::Ok;
    }
    int32_t put_ChromeCallback(NotifyCallback cb, void*) override
    {
        // The callback is not kept, only whether one was given, so a test can check the
        // registration but cannot fire it through this class.
        return log(QStringLiteral("put_ChromeCallback(%1)").arg(cb ? "set" : "null"))
                   ? CameraResult::Ok
                   : CameraResult::NotImpl;
    }
    int32_t get_LevelRangeV2(uint16_t* mode, uint16_t l[4], uint16_t h[4]) override
    {
        if (!log(QStringLiteral("get_LevelRangeV2()")))
            return CameraResult::NotImpl;
        *mode = levelMode;
        std::copy(low.begin(), low.end(), l);
        std::copy(high.begin(), high.end(), h);
        return CameraResult::Ok;
    }
    int32_t put_LevelRangeV2(uint16_t mode, const uint16_t* l, const uint16_t* h) override
    {
        QString text = QStringLiteral("put_LevelRangeV2(%1").arg(mode);
        // Both pointers may be null, for a write of the mode alone. Mode 1 without levels is
        // recorded as "put_LevelRangeV2(1)", with them as
        // "put_LevelRangeV2(1,0,0,0,0,255,255,255,255)". Levels() reads through its pointer, so
        // this test has to come first.
        if (l && h)
            text += QStringLiteral(",%1,%2").arg(Levels(l), Levels(h));
        return log(text + QLatin1Char(')')) ? CameraResult::Ok : CameraResult::NotImpl;
    }
    int32_t get_RawFormat(uint32_t* f, uint32_t* d) override
    {
        if (!log(QStringLiteral("get_RawFormat()")))
            return CameraResult::NotImpl;
        *f = rawFourcc;
        *d = rawDepth;
        return CameraResult::Ok;
    }
    int32_t get_PresetCount() override
    {
        return log(QStringLiteral("get_PresetCount()")) ? int32_t(presets.size())
                                                        : CameraResult::NotImpl;
    }
    int32_t get_PresetModel(char16_t name[64]) override
    {
        if (!log(QStringLiteral("get_PresetModel()")))
            return CameraResult::NotImpl;
        std::copy(presetModel.begin(), presetModel.end(), name);
        return CameraResult::Ok;
    }
    int32_t get_Preset(int32_t i, void* r) override
    {
        if (!log(QStringLiteral("get_Preset(%1)").arg(i)))
            return CameraResult::NotImpl;
        // The sign is tested before the cast; a negative index turned into size_t would become a
        // huge number.
        if (i < 0 || size_t(i) >= presets.size())
            return CameraResult::InvalidArg;
        // Copies the record's raw bytes, so r must point to a buffer at least as large as the
        // bytes of a PresetRecord.
        std::copy(presets[size_t(i)].bytes.begin(), presets[size_t(i)].bytes.end(),
                  static_cast<uint8_t*>(r));
        return CameraResult::Ok;
    }
    int32_t AddPreset(const char16_t* name) override
    {
        if (!log(QStringLiteral("AddPreset(%1)").arg(QString::fromUtf16(name))))
            return CameraResult::NotImpl;
        // The attempt is already in the record, but the list does not grow. The negative code is
        // passed on unchanged, so a test can choose which error the panel sees; from 0 up the
        // preset is added and the answer is Ok.
        if (addResult < 0)
            return addResult;
        PresetRecord r;
        r.setName(name);
        presets.push_back(r);
        return CameraResult::Ok;
    }
    int32_t ApplyPreset(int32_t i) override
    {
        // Neither this nor UpdatePreset() checks the index or touches presets; a test looks at the
        // recorded number.
        return log(QStringLiteral("ApplyPreset(%1)").arg(i)) ? CameraResult::Ok
                                                             : CameraResult::NotImpl;
    }
    int32_t UpdatePreset(int32_t i) override
    {
        return log(QStringLiteral("UpdatePreset(%1)").arg(i)) ? CameraResult::Ok
                                                              : CameraResult::NotImpl;
    }
    int32_t put_Presets(const void* r, uint32_t n) override
    {
        if (!log(QStringLiteral("put_Presets(%1,%2)").arg(r ? "records" : "null").arg(n)))
            return CameraResult::NotImpl;
        const auto* p = static_cast<const PresetRecord*>(r);
        // Replaces the whole list and copies the records, so the caller's buffer is not needed
        // afterwards. r must point to n records in a row; null goes with n = 0 and empties the
        // list.
        presets.assign(p, p + n);
        return CameraResult::Ok;
    }

    // Production date ("" with a failing call: dateResult negative), the EEPROM read's answer
    // and the settings export's.
    std::string productionDate = "20170605";
    int32_t dateResult = 0;
    int32_t eepromReadResult = 1;
    int32_t exportResult = 0;
    int32_t get_ProductionDate(char date[64]) override
    {
        if (!log(QStringLiteral("get_ProductionDate()")))
            return CameraResult::NoInterface;
        // The + 1 takes the terminating zero along: "20170605" copies 9 bytes. The limit of 64
        // matches the caller's buffer, and with a negative dateResult that buffer is left
        // untouched.
        if (dateResult >= 0)
            std::copy_n(productionDate.c_str(), std::min<size_t>(productionDate.size() + 1, 64),
                        date);
        return dateResult;
    }
    int32_t read_EEPROM(uint32_t address, uint8_t* buffer, uint32_t length) override
    {
        if (!log(QStringLiteral("read_EEPROM(%1,%2)").arg(address).arg(length)))
            return CameraResult::NotImpl;
        // A positive result stands for the number of bytes read. With the default 1 and a length
        // of 16, one byte becomes 0xA5 and the rest stay as they were; a result above length fills
        // length bytes only. Zero or less writes nothing.
        if (eepromReadResult > 0)
            std::fill_n(buffer, std::min<uint32_t>(length, uint32_t(eepromReadResult)), 0xA5);
        return eepromReadResult;
    }
    int32_t ExportSettings(const char* target) override
    {
        if (!log(QStringLiteral("ExportSettings(%1)").arg(QString::fromUtf8(target))))
            return CameraResult::NotImpl;
        return exportResult;
    }

    // What the camera's auto exposure would do: new values, then the callback (on the
    // calling thread here; the SDK calls it on its own).
    void AutoExposureMoved(uint32_t newExpo, uint16_t newGain)
    {
        // The fields change first so that a callback that reads the exposure or gain back gets the
        // new values. This step is not recorded and no range is checked, but calls made from
        // inside the callback are recorded as usual.
        expo = newExpo;
        gain = newGain;
        if (expoCallback)
            expoCallback(expoContext);
    }

    // Colour adjustments, negative and the focus motor's range.
    int32_t hue = 0, saturation = 128, brightness = 0, contrast = 0, gamma = 100, negative = 0;
    AfParam afParam{};
    int32_t get_Hue(int32_t* v) override { return getter("get_Hue", v, hue); }
    int32_t put_Hue(int32_t v) override { return setter(QStringLiteral("put_Hue(%1)").arg(v), hue, v); }
    int32_t get_Saturation(int32_t* v) override { return getter("get_Saturation", v, saturation); }
    int32_t put_Saturation(int32_t v) override
    {
        return setter(QStringLiteral("put_Saturation(%1)").arg(v), saturation, v);
    }
    int32_t get_Brightness(int32_t* v) override { return getter("get_Brightness", v, brightness); }
    int32_t put_Brightness(int32_t v) override
    {
        return setter(QStringLiteral("put_Brightness(%1)").arg(v), brightness, v);
    }
    int32_t get_Contrast(int32_t* v) override { return getter("get_Contrast", v, contrast); }
    int32_t put_Contrast(int32_t v) override
    {
        return setter(QStringLiteral("put_Contrast(%1)").arg(v), contrast, v);
    }
    int32_t get_Gamma(int32_t* v) override { return getter("get_Gamma", v, gamma); }
    int32_t put_Gamma(int32_t v) override
    {
        return setter(QStringLiteral("put_Gamma(%1)").arg(v), gamma, v);
    }
    int32_t get_Negative(int32_t* v) override { return getter("get_Negative", v, negative); }
    int32_t put_Negative(int32_t v) override
    {
        return setter(QStringLiteral("put_Negative(%1)").arg(v), negative, v);
    }
    int32_t get_AfParam(AfParam* p) override
    {
        if (!log(QStringLiteral("get_AfParam()")))
            return CameraResult::NotImpl;
        *p = afParam;
        return CameraResult::Ok;
    }

protected:
    // The order and the commas are part of the text that tests compare, so a change here changes
    // the expected strings of both level writes.
    static QString Levels(const uint16_t v[4])
    {
        return QStringLiteral("%1,%2,%3,%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    }
    // Records the call; false when the call is listed as missing.
    bool log(const QString& call)
    {
        // Recorded before the lookup, so a test can see that a panel tried a feature the camera
        // lacks.
        calls << call;
        // Only the part before the bracket is compared, and as a whole: "put_ExpoAGain(200)" is
        // looked up as "put_ExpoAGain", so listing "put_Expo" has no effect on it.
        return !missing.contains(call.left(call.indexOf(QLatin1Char('('))));
    }
    // For reads with one output. T and V are separate so that the field may have another type than
    // the output, converted by T(value). When the call is missing, *out is not written.
    template <class T, class V> int32_t getter(const char* name, T* out, const V& value)
    {
        if (!log(QString::fromLatin1(name) + QStringLiteral("()")))
            return CameraResult::NotImpl;
        *out = T(value);
        return CameraResult::Ok;
    }
    // For writes that take any value; a call with a range or a side effect does its own steps
    // instead. Field and value share the type V, so passing two different types does not compile
    // rather than converting silently.
    template <class V> int32_t setter(const QString& call, V& field, V value)
    {
        if (!log(call))
            return CameraResult::NotImpl;
        field = value;
        return CameraResult::Ok;
    }
};
