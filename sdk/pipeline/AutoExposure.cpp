// Auto exposure: light-period rounding, the five-state search and the AE-rectangle marker.
#include "sdk/pipeline/AutoExposure.h"

#include "sdk/pipeline/CheckedConvert.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <cstdlib>

namespace pel {
namespace {

// Steers exposure time and gain until the measured brightness meets the target.
// PL_AutoExposureStep has a frame measured and passes a changed setting to the exposure handler;
// AutoExposure makes one search step on the values in params. The search state is aeStatus: 0
// start, 1 one reference sample, 2 a pair around the target in slots 0 and 1, then 3 and 4 the
// same for gain alone in slots 2 and 3. Policy 0 moves time, 2 gain, 1 time before gain and 3 gain
// before time. The setters restart the search by returning aeStatus to 0.
constexpr const char* kAe = "AutoExposure";

// Times and gains are worked in 64 bits: a long exposure times a brightness difference or a
// gain passes 32 bits well before the longest exposure a camera takes.
int64_t Limit(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
int64_t ToTime(int64_t v)
{
    // A secant can run below zero or past 32 bits, so results are limited before they are
    // narrowed.
    return Limit(v, 0, UINT32_MAX);
}
int64_t ToGain(int64_t v)
{
    return Limit(v, 0, UINT16_MAX);
}
int64_t Scaled(double value, double r)
{
    // Half the 64-bit range as bounds leaves room for later sums with the result.
    return TruncClamp(value * r, INT64_MIN / 2, INT64_MAX / 2);
}

// The working view of one step. B, E and G point at the reference samples kept in PL and p refers
// to the live parameters, so writes through them last beyond the step, while the limits and the
// target are copied when the object is made.
template <typename S> struct Ae {
    PL<S>* pl;
    PlParams& p;
    int32_t* B;
    uint32_t* E;
    uint32_t* G;
    uint8_t policy;
    // Emin and Emax are the automatic time limits already rounded to whole light periods, so tests
    // for equality with a rounded time can succeed. P is one light period: 10000 or 8333, and 1
    // when no rounding applies.
    int64_t T, thr, Emin, Emax, Gmin, Gmax, P;
    bool lightLocked;

    // Members initialise in the order they are declared, so p must stay above T, thr and
    // lightLocked, which read it. Asking for a time of 1 yields P because rounding does not go
    // below one period.
    Ae(PL<S>* pl_, uint8_t policy_)
        : pl(pl_), p(pl_->params), B(pl_->aeRefBri), E(pl_->aeRefExpoTime), G(pl_->aeRefGain),
          policy(policy_), T(p.aeTarget), thr(p.aeThreshold),
          Emin(PL_FlickerFreeExpoTime(pl_, pl_->aeTimeMin)),
          Emax(PL_FlickerFreeExpoTime(pl_, pl_->aeTimeMax)), Gmin(pl_->aeGainMin),
          Gmax(pl_->aeGainMax), P(PL_FlickerFreeExpoTime(pl_, 1)),
          lightLocked(p.lightFrequency == 0 || p.lightFrequency == 1)
    {
    }
    bool timeAdjusted() const { return policy != 2; }
    bool gainAdjusted() const { return policy != 0; }
    int64_t R(int64_t t) const
    {
        return PL_FlickerFreeExpoTime(pl, static_cast<uint32_t>(ToTime(t)));
    }
    // Only what the policy adjusts is stored. Under policy 0 the gain slot keeps its old value, so
    // code for that policy must not rely on G.
    void Record(int k, int n)
    {
        B[k] = n;
        if (timeAdjusted()) {
            E[k] = p.expoTime;
        }
        if (gainAdjusted()) {
            G[k] = p.expoGain;
        }
    }
    // Secant through sample a (below) and b (at or above the target).
    int64_t SecantTime(int a, int b) const
    {
        // A sample above 230 is close to clipping and no longer tells how far over it is, so the
        // line through it is not used. The time goes a quarter of the way up instead: 10000 and
        // 50000 give 20000.
        if (B[b] > 230) {
            return int64_t{E[a]} + (int64_t{E[b]} - int64_t{E[a]}) / 4;
        }
        const int64_t db = int64_t{B[b]} - B[a];
        // Two equally bright samples have no slope, and the division below would be by zero.
        if (db == 0) {
            return E[b];
        }
        // With a target of 120, samples of 80 at 10000 and 160 at 20000 give 20000 + (-40 x 10000)
        // / 80 = 15000.
        return int64_t{E[b]} + ((T - B[b]) * (int64_t{E[b]} - int64_t{E[a]})) / db;
    }
    int64_t SecantGain(int a, int b) const
    {
        // Gain takes the midpoint near clipping, so 100 and 300 give 200.
        if (B[b] > 230) {
            return (int64_t{G[a]} + int64_t{G[b]}) / 2;
        }
        const int64_t db = int64_t{B[b]} - B[a];
        if (db == 0) {
            return G[b];
        }
        return int64_t{G[b]} + ((T - B[b]) * (int64_t{G[b]} - int64_t{G[a]})) / db;
    }
    // Ratio test of two references: true when hi / lo > 5 (lo = 0 counts as a huge ratio).
    static bool RatioAbove5(uint32_t hi, uint32_t lo)
    {
        return lo == 0 || static_cast<double>(hi) / lo > 5;
    }
    // Tells whether the time pair in slots 0 and 1 is of no more use. Ordered times fail when they
    // are more than five times apart; otherwise the pair fails when the time can still grow and
    // the brightness gap exceeds the threshold.
    bool TimeTest() const
    {
        if (E[1] > E[0]) {
            return RatioAbove5(E[1], E[0]);
        }
        return E[1] < pl->aeTimeMax && int64_t{B[1]} - B[0] > thr;
    }
    // The same test for gain, with the slots passed in because states 2 and 4 keep their pairs in
    // different places.
    bool GainTest(int a, int b) const
    {
        if (G[b] > G[a]) {
            return RatioAbove5(G[b], G[a]);
        }
        return G[b] < Gmax && int64_t{B[b]} - B[a] > thr;
    }
};

} // namespace

// Rounds a time to whole light periods, since a lamp on mains power flickers at twice the mains
// frequency and a partial period gives uneven brightness. Setting 1 uses periods of 10000, setting
// 0 periods of 25000 / 3, and others return the time as it is.
template <typename Sample> uint32_t PL_FlickerFreeExpoTime(const PL<Sample>* pl, uint32_t t)
{
    if (pl == nullptr) {
        return t;
    }
    const uint64_t tt = t;
    const uint64_t timeMax = pl->timeMax;
    if (pl->params.lightFrequency == 1) {
        // Halves round up: 14999 becomes one period and 15000 two.
        uint64_t k = tt / 10000 + (tt % 10000 >= 5000 ? 1 : 0);
        if (k == 0) {
            return 10000;
        }
        // Stepping back once is enough as long as t itself is within timeMax, because then only
        // the rounding can pass it. With timeMax 18000, 15000 rounds to 20000 and falls back to
        // 10000.
        if (k * 10000 > timeMax) {
            --k;
        }
        return static_cast<uint32_t>(std::min<uint64_t>(k * 10000, UINT32_MAX));
    }
    if (pl->params.lightFrequency == 0) {
        // The period is not a whole number, so the count is made on three times the time. Three
        // periods then give 75000 / 3 = 25000, where adding 8333 three times would give 24999.
        const uint64_t x = 3 * tt;
        uint64_t k = x / 25000 + (x % 25000 >= 12500 ? 1 : 0);
        if (k == 0) {
            return 8333;
        }
        if (k * 25000 / 3 > timeMax) {
            --k;
        }
        return static_cast<uint32_t>(std::min<uint64_t>(k * 25000 / 3, UINT32_MAX));
    }
    return t;
}
template uint32_t PL_FlickerFreeExpoTime(const PL<uint8_t>*, uint32_t);
template uint32_t PL_FlickerFreeExpoTime(const PL<uint16_t>*, uint32_t);

// Computes the next time and gain from the stored samples and aeStatus without changing either.
// The outputs start from the current exposure, so a value the policy does not adjust comes back as
// it was.
template <typename Sample>
void AeNextSetting(PL<Sample>* pl, uint32_t* timeOut, uint16_t* gainOut, uint8_t policy)
{
    Ae<Sample> a(pl, policy);
    const int32_t* B = a.B;
    const uint32_t* E = a.E;
    const uint32_t* G = a.G;
    int64_t eo = a.p.expoTime;
    int64_t go = a.p.expoGain;
    switch (pl->aeStatus) {
    case 1: {
        // Brightness is taken as proportional to exposure, with one step held between a tenth and
        // ten times. A target of 120 and a sample of 40 triple the exposure; a sample of 0 or less
        // asks for the full ten.
        double r = B[0] > 0 ? static_cast<double>(a.T) / B[0] : 10.0;
        r = std::clamp(r, 0.1, 10.0);
        if (r > 1) {
            if (policy == 0) {
                eo = Scaled(E[0], r);
            } else if (policy == 1) {
                // Under policy 1 gain grows only once the time is at its longest; before that it
                // is put at its lowest.
                if (E[0] == a.Emax) {
                    eo = E[0];
                    go = Scaled(G[0], r);
                } else {
                    eo = a.R(Scaled(E[0], r));
                    // Rounding can undo a small change and leave the search standing still, so the
                    // time moves one whole period. With a period of 10000, 20000 x 1.2 rounds back
                    // to 20000 and becomes 30000.
                    if (a.lightLocked && eo == E[0]) {
                        eo += a.P;
                    }
                    go = a.Gmin;
                }
            } else if (policy == 2) {
                go = Scaled(G[0], r);
            } else if (policy == 3) {
                if (G[0] == a.Gmax) {
                    eo = Scaled(E[0], r);
                    go = G[0];
                } else {
                    eo = a.Emin;
                    go = Scaled(G[0], r);
                }
            }
        } else {
            if (policy == 0) {
                eo = Scaled(E[0], r);
            } else if (policy == 1) {
                // Darkening runs in the opposite order: policy 1 lowers the gain first and
                // shortens the time only when the gain is at its lowest.
                if (G[0] == a.Gmin) {
                    eo = a.R(Scaled(E[0], r));
                    if (a.lightLocked && eo == E[0]) {
                        eo -= a.P;
                    }
                    go = a.Gmin;
                } else {
                    eo = a.R(E[0]);
                    go = Scaled(G[0], r);
                }
            } else if (policy == 2) {
                go = Scaled(G[0], r);
            } else if (policy == 3) {
                // Policy 3 mirrors this, lowering the gain only after the time has reached its
                // shortest.
                if (E[0] == a.Emin) {
                    eo = E[0];
                    go = Scaled(G[0], r);
                } else {
                    eo = Scaled(E[0], r);
                    go = G[0];
                }
            }
        }
        break;
    }
    case 2:
        if (policy == 0) {
            eo = a.SecantTime(0, 1);
        } else if (policy == 1) {
            if (E[0] == a.Emax) {
                eo = E[0];
                go = a.SecantGain(0, 1);
            } else {
                eo = a.R(a.SecantTime(0, 1));
                if (a.lightLocked) {
                    // While the two times are more than one period apart, the next time must
                    // differ from both ends to narrow the pair. Adjacent periods leave nothing
                    // between them, so the shorter one is taken and AutoExposure can go on with
                    // gain alone.
                    if (int64_t{E[1]} - E[0] > a.P) {
                        if (eo == E[0]) {
                            eo += a.P;
                        } else if (eo == E[1]) {
                            eo -= a.P;
                        }
                    } else {
                        eo = E[0];
                    }
                }
                go = a.Gmin;
            }
        } else if (policy == 2) {
            go = a.SecantGain(0, 1);
        } else if (policy == 3) {
            if (G[0] == a.Gmax) {
                go = G[0];
                eo = a.SecantTime(0, 1);
            } else {
                go = a.SecantGain(0, 1);
                eo = a.Emin;
            }
        }
        break;
    case 3: {
        // The time stays fixed from here on; only the gain makes up the remaining difference, at
        // most tenfold in one step.
        eo = E[2];
        const double r = B[2] > 0 ? std::min(static_cast<double>(a.T) / B[2], 10.0) : 10.0;
        go = Scaled(G[2], r);
        break;
    }
    case 4:
        go = a.SecantGain(2, 3);
        eo = E[2];
        break;
    default:
        break;
    }
    if (policy != 2) {
        eo = a.R(eo);
    }
    *timeOut = static_cast<uint32_t>(ToTime(eo));
    *gainOut = static_cast<uint16_t>(ToGain(go));
}
template void AeNextSetting(PL<uint8_t>*, uint32_t*, uint16_t*, uint8_t);
template void AeNextSetting(PL<uint16_t>*, uint32_t*, uint16_t*, uint8_t);

// Decides whether the stored samples still describe the scene, given the new brightness n. It must
// run before n is recorded, because it compares n with the old samples.
template <typename Sample> bool AeConditionChanged(const PL<Sample>* pl, int n, uint8_t policy)
{
    // The cast only satisfies the constructor of Ae; nothing is written through it here.
    Ae<Sample> a(const_cast<PL<Sample>*>(pl), policy);
    const int64_t m = a.lightLocked ? 4 : 2;
    const int32_t* B = a.B;
    const uint32_t* E = a.E;
    const uint32_t* G = a.G;
    const uint32_t status = pl->aeStatus;
    if (status == 1 || status == 3) {
        const int64_t ref = B[status == 1 ? 0 : 2];
        // With a single sample, the brightness should move towards the target. If the sample was
        // 160, the target 120 and the margin 2, a reading of 165 went the wrong way and means the
        // scene changed.
        return ref > a.T ? n - ref > m : ref - n > m;
    }
    if (status != 2 && status != 4) {
        return false;
    }
    const int lo = status == 2 ? 0 : 2;
    const int hi = lo + 1;
    // The pair must enclose the target and n must fall between its ends, each within the margin.
    if (a.T - B[hi] > m || B[lo] - a.T > m || B[lo] - n > m || n - B[hi] > m) {
        return true;
    }
    // The darker sample must not have had the larger exposure. Policies 1 and 3 compare their less
    // preferred value first and the other one on a tie.
    if (status == 2) {
        bool outOfOrder = false;
        switch (policy) {
        case 0:
            outOfOrder = E[0] > E[1];
            break;
        case 1:
            outOfOrder = G[0] > G[1] || (G[0] == G[1] && E[0] > E[1]);
            break;
        case 2:
            outOfOrder = G[0] > G[1];
            break;
        case 3:
            outOfOrder = E[0] > E[1] || (E[0] == E[1] && G[0] > G[1]);
            break;
        default:
            break;
        }
        if (outOfOrder) {
            return true;
        }
    }
    const int64_t d = std::llabs(int64_t{n} - pl->aeLastBri);
    if (d > 0) {
        const int64_t err = std::llabs(int64_t{n} - a.T);
        // A move that is small beside the remaining error means the search has stalled. A change
        // of 1 with 20 still to go is 0.05 and restarts it, while n exactly on target does not.
        return err != 0 && static_cast<double>(d) / err < 0.1;
    }
    if (n > 230) {
        return true;
    }
    if (status == 4) {
        return a.GainTest(2, 3);
    }
    switch (policy) {
    case 0:
        return a.TimeTest();
    case 1:
        // The conditional operator binds more loosely than ||, so the time is tested while it
        // differs between the samples or can still grow, and the gain otherwise.
        return E[1] > E[0] || E[1] < pl->aeTimeMax ? a.TimeTest() : a.GainTest(0, 1);
    case 2:
        return a.GainTest(0, 1);
    case 3:
        return G[1] > G[0] || G[1] < a.Gmax ? a.GainTest(0, 1) : a.TimeTest();
    default:
        return false;
    }
}
template bool AeConditionChanged(const PL<uint8_t>*, int, uint8_t);
template bool AeConditionChanged(const PL<uint16_t>*, int, uint8_t);

namespace {

// Rules of a restart; the start state (status 0) uses them without the over-exposure rule.
// Moves what the policy would rather not use into what it prefers, the brightness kept: the
// gain into the time (time first), or the time into the gain (gain first). False when the
// exposure already has the preferred split.
template <typename S> bool ShiftToPreferredSplit(PL<S>* pl, const Ae<S>& a, uint8_t policy)
{
    PlParams& p = pl->params;
    if (policy == 1 && p.expoGain != a.Gmin && p.expoTime < a.Emax) {
        int64_t e = 0;
        if (a.Gmin != 0) {
            // The product of gain and time is kept, with half the divisor added to round to
            // nearest: gain 400 at 10000 becomes gain 100 at 40000.
            const uint64_t q = (uint64_t{p.expoGain} * p.expoTime + a.Gmin / 2) / a.Gmin;
            e = q > 0xFFFFFFFFu ? 0 : a.R(static_cast<int64_t>(q));
        }
        p.expoTime = static_cast<uint32_t>(ToTime(e));
        p.expoGain = static_cast<uint16_t>(a.Gmin);
        return true;
    }
    if (policy == 3 && p.expoTime != a.Emin && p.expoGain < a.Gmax) {
        // With no shortest time there is no finite gain to move the time into: take the most.
        p.expoGain =
            a.Emin == 0 ? static_cast<uint16_t>(a.Gmax)
                        : static_cast<uint16_t>(
                              ToGain(Scaled(static_cast<double>(p.expoTime) / a.Emin, p.expoGain)));
        p.expoTime = static_cast<uint32_t>(a.Emin);
        return true;
    }
    return false;
}

// Rules of a restart; the start state (status 0) uses them without the over-exposure rule.
template <typename S>
bool Restart(PL<S>* pl, int n, uint8_t policy, bool overExposureRule, uint32_t* timeOut,
             uint16_t* gainOut)
{
    Ae<S> a(pl, policy);
    PlParams& p = pl->params;
    // A reading above 230 does not show how far over the exposure is, so no sample is stored and
    // the search starts again from the lowest setting.
    if (overExposureRule && n > 230) {
        if (a.timeAdjusted()) {
            p.expoTime = static_cast<uint32_t>(a.Emin);
        }
        if (a.gainAdjusted()) {
            p.expoGain = static_cast<uint16_t>(a.Gmin);
        }
        pl->aeStatus = 0;
        return true;
    }
    // True tells the caller that params were changed directly and the two outputs were not filled
    // in.
    if (ShiftToPreferredSplit(pl, a, policy))
        return true;
    // The sample and the state must be in place before AeNextSetting, which reads both.
    a.Record(0, n);
    pl->aeStatus = 1;
    AeNextSetting(pl, timeOut, gainOut, policy);
    return false;
}

} // namespace

template <typename Sample>
bool AeRestart(PL<Sample>* pl, int n, uint8_t policy, uint32_t* timeOut, uint16_t* gainOut)
{
    return Restart(pl, n, policy, true, timeOut, gainOut);
}
template bool AeRestart(PL<uint8_t>*, int, uint8_t, uint32_t*, uint16_t*);
template bool AeRestart(PL<uint16_t>*, int, uint8_t, uint32_t*, uint16_t*);

// Makes one step for brightness n. It returns 1 when the target is met, -1 when a one-time run
// stops at a limit and 0 while work goes on. New settings are left in params.
template <typename Sample> int AutoExposure(PL<Sample>* pl, int n, const FrameInfo* info)
{
    PlParams& p = pl->params;
    const uint8_t policy = p.aePolicy;
    Ae<Sample> a(pl, policy);
    const bool trace = TraceOn();
    pl->aeStable = 0;
    if (n > 230) {
        if (trace) {
            LogPrintf("%s: over exposure, nBri = %d, aeStatus = %d", kAe, n, pl->aeStatus);
        }
        // An overexposed frame goes straight to the lowest setting only when no usable sample
        // exists; later states handle it through their own pairs.
        if (pl->aeStatus == 0 || (pl->aeStatus == 1 && a.B[0] > 230)) {
            if (a.timeAdjusted()) {
                p.expoTime = static_cast<uint32_t>(a.Emin);
            }
            if (a.gainAdjusted()) {
                p.expoGain = static_cast<uint16_t>(a.Gmin);
            }
            return 0;
        }
    }
    // A time that is not a whole number of periods is corrected before any search. Differences
    // below 10 are accepted, so 16667 passes beside the rounded 16666.
    if (a.lightLocked && a.timeAdjusted() && std::llabs(a.R(p.expoTime) - p.expoTime) >= 10) {
        p.expoTime = static_cast<uint32_t>(a.R(p.expoTime));
        pl->aeStatus = 0;
        return 0;
    }
    // An exposure outside the automatic limits is pulled to the nearest one, and the search
    // restarts because the samples belong to other settings.
    if (a.timeAdjusted() && (p.expoTime < a.Emin || p.expoTime > a.Emax)) {
        p.expoTime = static_cast<uint32_t>(p.expoTime < a.Emin ? a.Emin : a.Emax);
        pl->aeStatus = 0;
        return 0;
    }
    if (a.gainAdjusted() && (p.expoGain < a.Gmin || p.expoGain > a.Gmax)) {
        p.expoGain = static_cast<uint16_t>(p.expoGain < a.Gmin ? a.Gmin : a.Gmax);
        pl->aeStatus = 0;
        return 0;
    }
    // Limits set back (a gain floor lowered, a longer time allowed) reach an exposure that
    // already meets the target too: it takes the preferred split within them at once.
    if (pl->aeLimitsMoved) {
        // Cleared before the attempt, so one change of limits moves the split at most once.
        pl->aeLimitsMoved = false;
        if (ShiftToPreferredSplit(pl, a, policy)) {
            pl->aeStatus = 0;
            return 0;
        }
    }
    if (n == 0) {
        n = 1;
    }
    // The frame was taken with another setting than the current one, so it may not show the last
    // change yet. Two such frames are skipped and the third is used even so, which keeps the
    // search going if the reported values never match exactly.
    if (info != nullptr && (info->expoTime != p.expoTime || info->expoGain != p.expoGain)) {
        pl->aeSettleCount += 1;
        if (pl->aeSettleCount % 3 != 0) {
            return 0;
        }
    }
    // The comparison is strict: with a target of 120 and a threshold of 5, 116 to 124 count as
    // met.
    if (std::llabs(int64_t{n} - a.T) < a.thr) {
        pl->aeStatus = 0;
        if (trace) {
            LogPrintf(p.aeEnable == 2 ? "%s: stable now, once finish: %d, threshold = %d"
                                      : "%s: stable now: %d, threshold = %d",
                      kAe, n, static_cast<int>(a.thr));
        }
        pl->aeStable = 1;
        return 1;
    }
    if (trace) {
        const int s = static_cast<int>(pl->aeStatus);
        LogPrintf("%s: nBri = %d, aeStatus = %d, aeRefBri[0] = %d, aeRefBri[1] = %d, "
                  "aeRefBri[2] = %d, aeRefBri[3] = %d",
                  kAe, n, s, a.B[0], a.B[1], a.B[2], a.B[3]);
        LogPrintf("%s: nBri = %d, aeStatus = %d, aeRefExpoTime[0] = %d, aeRefExpoTime[1] = %d, "
                  "aeRefExpoTime[2] = %d, aeRefExpoTime[3] = %d",
                  kAe, n, s, static_cast<int>(a.E[0]), static_cast<int>(a.E[1]),
                  static_cast<int>(a.E[2]), static_cast<int>(a.E[3]));
        LogPrintf("%s: nBri = %d, aeStatus = %d, aeRefGain[0] = %d, aeRefGain[1] = %d, "
                  "aeRefGain[2] = %d, aeRefGain[3] = %d",
                  kAe, n, s, static_cast<int>(a.G[0]), static_cast<int>(a.G[1]),
                  static_cast<int>(a.G[2]), static_cast<int>(a.G[3]));
    }
    // A one-time run has to end even if the target is out of reach. It gives up when what the
    // policy adjusts is already at the limit in the needed direction; policies 1 and 3 need both
    // time and gain there.
    if (p.aeEnable == 2) {
        const bool dark = n < a.T;
        const bool atMaxT = p.expoTime == a.Emax, atMinT = p.expoTime == a.Emin;
        const bool atMaxG = p.expoGain == a.Gmax, atMinG = p.expoGain == a.Gmin;
        bool limit = false;
        if (policy == 0) {
            limit = dark ? atMaxT : atMinT;
        } else if (policy == 1 || policy == 3) {
            limit = dark ? atMaxT && atMaxG : atMinT && atMinG;
        } else if (policy == 2) {
            limit = dark ? atMaxG : atMinG;
        }
        if (limit) {
            if (trace) {
                LogPrintf(dark ? "%s: once ae exit without stable, too dark: %d, threshold = %d"
                               : "%s: once ae exit without stable, too bright : %d, threshold = %d",
                          kAe, n, static_cast<int>(a.thr));
            }
            pl->aeStatus = 0;
            pl->aeStable = 0;
            return -1;
        }
    }

    uint32_t eo = p.expoTime;
    uint16_t go = p.expoGain;
    // A changed scene restarts the search; a restart that set the exposure ends the step.
    auto changed = [&](int from, uint8_t withPolicy) {
        if (trace) {
            LogPrintf("%s: condition changed from %d: %d", kAe, from, n);
        }
        return Restart(pl, n, withPolicy, true, &eo, &go);
    };
    switch (pl->aeStatus) {
    case 0:
        // No over-exposure rule is needed, because in state 0 a reading above 230 has already
        // returned above.
        if (Restart(pl, n, policy, false, &eo, &go)) {
            return 0;
        }
        break;
    case 1:
    case 2:
        if (AeConditionChanged(pl, n, policy)) {
            if (changed(static_cast<int>(pl->aeStatus), policy)) {
                return 0;
            }
            break;
        }
        if (pl->aeStatus == 1) {
            bool unchanged = true;
            if (policy == 0) {
                unchanged = a.E[0] == p.expoTime;
            } else if (policy == 2) {
                unchanged = a.G[0] == p.expoGain;
            } else if (policy == 1 || policy == 3) {
                unchanged = a.E[0] == p.expoTime && a.G[0] == p.expoGain;
            }
            // A pair is formed only if the exposure differs from the sample's. With the same
            // exposure, crossing the target comes from the scene, and the sample is just replaced.
            if (n >= a.T && a.B[0] < a.T && !unchanged) {
                a.Record(1, n);
                pl->aeStatus = 2;
                pl->aeLastBri = n;
            } else if (n < a.T && a.B[0] > a.T && !unchanged) {
                // The old sample was too bright and becomes the upper end. It must be copied
                // before Record overwrites slot 0.
                a.B[1] = a.B[0];
                if (a.timeAdjusted()) {
                    a.E[1] = a.E[0];
                }
                if (a.gainAdjusted()) {
                    a.G[1] = a.G[0];
                }
                pl->aeStatus = 2;
                pl->aeLastBri = n;
                a.Record(0, n);
            } else {
                a.Record(0, n);
            }
        } else {
            // The new sample replaces the end on its own side of the target, so the pair keeps
            // enclosing it.
            a.Record(n < a.T ? 0 : 1, n);
            pl->aeLastBri = n;
            // The times are now adjacent periods and the shorter one is in use, so time cannot get
            // closer. The gain search starts from this sample.
            if (a.lightLocked && policy == 1 && int64_t{a.E[1]} - a.E[0] == a.P &&
                p.expoTime == a.E[0]) {
                pl->aeStatus = 3;
                a.G[2] = static_cast<uint32_t>(a.Gmin);
                a.B[2] = n;
                a.E[2] = a.E[0];
            }
        }
        AeNextSetting(pl, &eo, &go, policy);
        break;
    case 3:
    case 4:
        if (policy != 1) {
            return 0;
        }
        if (AeConditionChanged(pl, n, 1)) {
            if (changed(static_cast<int>(pl->aeStatus), 1)) {
                return 0;
            }
            break;
        }
        if (pl->aeStatus == 3) {
            if (n < a.T) {
                // The gain sample was above the target and the new one is below, so the old one
                // moves to slot 3 before slot 2 is overwritten.
                if (a.B[2] > a.T && (a.E[2] != p.expoTime || a.G[2] != p.expoGain)) {
                    a.B[3] = a.B[2];
                    a.E[3] = a.E[2];
                    a.G[3] = a.G[2];
                    pl->aeStatus = 4;
                    pl->aeLastBri = n;
                }
                a.B[2] = n;
                a.E[2] = p.expoTime;
                a.G[2] = p.expoGain;
            } else if (a.B[2] < a.T) {
                // An unchanged exposure cannot form a pair, so the sample is only refreshed.
                if (a.E[2] == p.expoTime && a.G[2] == p.expoGain) {
                    a.B[2] = n;
                    a.E[2] = p.expoTime;
                    a.G[2] = p.expoGain;
                } else {
                    pl->aeLastBri = n;
                    a.B[3] = n;
                    a.E[3] = p.expoTime;
                    a.G[3] = p.expoGain;
                    pl->aeStatus = 4;
                }
            } else {
                a.B[2] = n;
                a.E[2] = p.expoTime;
                a.G[2] = p.expoGain;
            }
        } else {
            const int k = n < a.T ? 2 : 3;
            a.B[k] = n;
            a.E[k] = p.expoTime;
            a.G[k] = p.expoGain;
            pl->aeLastBri = n;
        }
        AeNextSetting(pl, &eo, &go, 1);
        break;
    default:
        return 0;
    }

    if (a.timeAdjusted()) {
        // Should the upper limit be below the lower one, the range shrinks to the lower limit.
        p.expoTime = static_cast<uint32_t>(Limit(eo, a.Emin, std::max(a.Emin, a.Emax)));
    }
    if (a.gainAdjusted()) {
        p.expoGain = static_cast<uint16_t>(Limit(go, a.Gmin, std::max(a.Gmin, a.Gmax)));
    }
    // Without light periods the time can take any value, so the less preferred value stays at its
    // lowest until the preferred one is used up.
    if (p.lightFrequency == 2) {
        if (policy == 1 && p.expoTime < a.Emax) {
            p.expoGain = static_cast<uint16_t>(a.Gmin);
        } else if (policy == 3 && p.expoGain < a.Gmax) {
            p.expoTime = pl->aeTimeMin;
        }
    }
    return 0;
}
template int AutoExposure(PL<uint8_t>*, int, const FrameInfo*);
template int AutoExposure(PL<uint16_t>*, int, const FrameInfo*);

// Inverts the colours inside the metering rectangle, directly in the image. One call in four
// leaves the image alone, which makes the mark blink.
template <typename Sample>
void PL_MarkAeRect(PL<Sample>* pl, Sample* image, int32_t width, int32_t height, const PlRect* roi,
                   int32_t bin)
{
    if (pl == nullptr || image == nullptr || width <= 0 || height <= 0) {
        return;
    }
    pl->aeRectBlinkCount += 1;
    if (pl->aeRectBlinkCount % 4 == 1) {
        return;
    }
    // The rectangle is kept in sensor pixels; the frame may be a region and binned.
    int64_t l = pl->aeRectPx.left, t = pl->aeRectPx.top;
    int64_t r = pl->aeRectPx.right, b = pl->aeRectPx.bottom;
    // The region's offset is taken off before dividing by the binning, since both are in sensor
    // pixels: left 100 in a region starting at 40 with binning 2 lands at 30.
    if (roi != nullptr) {
        l -= roi->left;
        r -= roi->left;
        t -= roi->top;
        b -= roi->top;
    }
    if (bin > 1) {
        l /= bin;
        r /= bin;
        t /= bin;
        b /= bin;
    }
    // Clipping comes last, so a rectangle wholly outside the image leaves the loops empty.
    l = std::max<int64_t>(l, 0);
    t = std::max<int64_t>(t, 0);
    r = std::min<int64_t>(r, width);
    b = std::min<int64_t>(b, height);
    const uint32_t n = pl->bytesPerPixel;
    // At most three channels are inverted; a fourth keeps its value.
    const uint32_t k = std::min(n, 3u);
    const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
    const Sample top = static_cast<Sample>(~Sample(0));
    for (int64_t y = t; y < b; ++y) {
        // Rows are addressed from the bottom, so y = 0 is the last row in memory.
        Sample* row = image + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int64_t x = l; x < r; ++x) {
            Sample* px = row + static_cast<std::size_t>(x) * n;
            for (uint32_t c = 0; c < k; ++c) {
                px[c] = static_cast<Sample>(top - px[c]);
            }
        }
    }
}
template void PL_MarkAeRect(PL<uint8_t>*, uint8_t*, int32_t, int32_t, const PlRect*, int32_t);
template void PL_MarkAeRect(PL<uint16_t>*, uint16_t*, int32_t, int32_t, const PlRect*, int32_t);

// Runs the exposure control for one frame and returns the measurement's code. The parameter lock
// is held before and after the measurement but not during it.
template <typename Sample>
uint32_t PL_AutoExposureStep(PL<Sample>* pl, const uint8_t* frame, const PlRect* roi,
                             const FrameInfo* info)
{
    if (pl == nullptr) {
        return 0;
    }
    uint32_t statusBefore;
    {
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        if (pl->params.aeEnable == 0) {
            return 0;
        }
        statusBefore = pl->aeStatus;
    }
    const uint32_t code = PL_MeasureBrightness(pl, frame, roi, info);
    bool write = false;
    uint16_t gain;
    {
        std::lock_guard<std::mutex> lock(*pl->paramMutex);
        const PlParams& p = pl->params;
        gain = p.expoGain;
        // The applied gain is stored through a signed 16-bit cast, so it is converted back before
        // comparing: 40000 is held as -25536.
        const uint16_t appliedGain = static_cast<uint16_t>(pl->gainApplied);
        if (p.expoTime == pl->timeApplied && p.expoGain == appliedGain) {
            if (TraceOn()) {
                LogPrintf("%s: do nothing, new = %u, %hu, old = %u, %hu", "PL_AutoExposure",
                          p.expoTime, p.expoGain, pl->timeApplied, appliedGain);
            }
            if (statusBefore != 0 && pl->aeStatus == 0) {
                // The search just ended without a new setting. A count of 2 lets the next frame
                // with differing values be used at once instead of waiting.
                pl->aeSettleCount = 2;
            }
        } else {
            if (TraceOn()) {
                LogPrintf("%s: do call, new = %u, %hu, old = %u, %hu", "PL_AutoExposure",
                          p.expoTime, p.expoGain, pl->timeApplied, appliedGain);
            }
            // A new setting needs time to reach the frames, so the count starts over. The applied
            // values are noted under the lock, before the handler runs.
            pl->aeSettleCount = 0;
            pl->timeApplied = p.expoTime;
            pl->gainApplied = static_cast<int16_t>(p.expoGain);
            write = true;
        }
    }
    // The handlers write to the sensor; they run without the parameter lock.
    if (write && pl->callbacks.onExposure != nullptr) {
        pl->callbacks.onExposure(gain, pl->callbacks.context);
    }
    if (code != 0 && pl->callbacks.onEvent != nullptr) {
        pl->callbacks.onEvent(static_cast<int32_t>(code), pl->callbacks.context);
    }
    return code;
}
template uint32_t PL_AutoExposureStep(PL<uint8_t>*, const uint8_t*, const PlRect*,
                                      const FrameInfo*);
template uint32_t PL_AutoExposureStep(PL<uint16_t>*, const uint8_t*, const PlRect*,
                                      const FrameInfo*);

// Any nonzero value starts a fresh search, and the count of 2 lets the first frame be judged
// without a wait. Zero leaves the search state untouched.
template <typename Sample> void PL_SetAutoExpoEnable(PL<Sample>* pl, uint32_t value)
{
    std::lock_guard<std::mutex> lock(*pl->paramMutex);
    if (value != 0) {
        pl->aeSettleCount = 2;
        pl->aeStatus = 0;
    }
    pl->params.aeEnable = value;
}
template void PL_SetAutoExpoEnable(PL<uint8_t>*, uint32_t);
template void PL_SetAutoExpoEnable(PL<uint16_t>*, uint32_t);

template <typename Sample> bool PL_SetAutoExpoTarget(PL<Sample>* pl, uint8_t value)
{
    // A value outside 16 to 220 is refused and changes nothing; the upper bound stays below the
    // over-exposure level of 230.
    if (value < 16 || value > 220) {
        return false;
    }
    std::lock_guard<std::mutex> lock(*pl->paramMutex);
    // Setting the same target again does not disturb a running search.
    if (pl->params.aeTarget != value) {
        pl->params.aeTarget = value;
        pl->aeSettleCount = 2;
        pl->aeStatus = 0;
    }
    return true;
}
template bool PL_SetAutoExpoTarget(PL<uint8_t>*, uint8_t);
template bool PL_SetAutoExpoTarget(PL<uint16_t>*, uint8_t);

template <typename Sample> void PL_SetExpoTime(PL<Sample>* pl, uint32_t time)
{
    std::lock_guard<std::mutex> lock(*pl->paramMutex);
    pl->aeSettleCount = 0;
    pl->aeStatus = 0;
    // The inner maximum keeps the range valid if timeMax is below timeMin; the result is then
    // timeMin.
    const uint32_t t = std::max(pl->timeMin, std::min(time, std::max(pl->timeMin, pl->timeMax)));
    pl->params.expoTime = t;
    // Marking the time as applied keeps the next PL_AutoExposureStep from reporting it as a change
    // of its own.
    pl->timeApplied = t;
}
template void PL_SetExpoTime(PL<uint8_t>*, uint32_t);
template void PL_SetExpoTime(PL<uint16_t>*, uint32_t);

template <typename Sample> void PL_SetExpoGain(PL<Sample>* pl, uint16_t gain)
{
    std::lock_guard<std::mutex> lock(*pl->paramMutex);
    pl->aeSettleCount = 0;
    pl->aeStatus = 0;
    // The gain is limited in the same way, and gainMin wins if the limits cross.
    const uint16_t g = std::max(pl->gainMin, std::min(gain, std::max(pl->gainMin, pl->gainMax)));
    pl->params.expoGain = g;
    pl->gainApplied = static_cast<int16_t>(g);
}
template void PL_SetExpoGain(PL<uint8_t>*, uint16_t);
template void PL_SetExpoGain(PL<uint16_t>*, uint16_t);

} // namespace pel

