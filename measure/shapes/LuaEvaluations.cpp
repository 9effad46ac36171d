// The kept Lua results and the worker thread that computes the missing ones.
#include "measure/shapes/LuaEvaluations.h"

#include "measure/shapes/LuaProcess.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

// Results beyond this many bytes of keys push out the oldest ones.
constexpr size_t kKeptResultBytes = size_t(32) << 20;

// The worker gets its own copies of the texts, because the caller's strings may be gone before the
// job runs.
struct EvaluationJob {
    std::string key;
    std::string script;
    std::string args;
    LuaLimits limits;
};

struct EvaluationState {
    ~EvaluationState()
    {
        // The worker must be joined before the members go: destroying a std::thread that is still
        // joinable terminates the program.
        StopWorker();
        // Without the application the receiver has nothing to belong to; the process ends.
        if (QCoreApplication::instance())
            delete receiver;
    }

    void StopWorker()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stop = true;
            queue.clear();
        }
        // Notify and join happen outside the lock, since the worker needs it to see the stop flag.
        // A script already running is waited for.
        wake.notify_all();
        if (worker.joinable())
            worker.join();
        const std::lock_guard<std::mutex> guard(lock);
        // Cleared again so that a later request can start a new worker.
        stop = false;
    }

    // Shared with the worker, under the lock.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<EvaluationJob> queue;
    bool stop = false;
    QObject* receiver = nullptr; // lives on the user-interface thread; results are posted to it
    std::thread worker;

    // The user-interface thread's own.
    bool background = false;
    std::unordered_map<std::string, LuaResult> results;
    std::deque<std::string> order; // keys in the order they were kept
    size_t keptBytes = 0;
    // Keys from the moment they are queued until DeliverResult takes them, so a running job still
    // counts.
    std::unordered_set<std::string> pending;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
    bool arrivalScheduled = false;
};

EvaluationState& Evaluations()
{
    static EvaluationState e;
    return e;
}

thread_local bool tEvaluateNow = false;

// The script's length first, so no script and arguments pair reads as another.
std::string ResultKey(const std::string& script, const std::string& args)
{
    // Script "ab" with arguments "c" gives "2:abc", while "a" with "bc" gives "1:abc". The limits
    // are not part of the key.
    std::string key = std::to_string(script.size());
    key += ':';
    key += script;
    key += args;
    return key;
}

void KeepResult(const std::string& key, const LuaResult& result)
{
    EvaluationState& e = Evaluations();
    auto [it, added] = e.results.insert_or_assign(key, result);
    // A replaced result already has its place in the order and its bytes counted. This happens
    // when a pending key is also evaluated at once.
    if (!added)
        return;
    e.order.push_back(key);
    e.keptBytes += key.size();
    // Oldest kept goes first, however recently it was asked for. With keys of 20 and then 15 MiB
    // the sum of 35 passes 32, so the first is dropped. The newest stays even if its key alone is
    // over the limit.
    while (e.keptBytes > kKeptResultBytes && e.order.size() > 1) {
        e.keptBytes -= e.order.front().size();
        e.results.erase(e.order.front());
        e.order.pop_front();
    }
}

void NotifyResultListeners()
{
    EvaluationState& e = Evaluations();
    // Cleared before the calls, so a result delivered while a listener runs schedules another
    // round.
    e.arrivalScheduled = false;
    // A copy: a listener may subscribe or unsubscribe while it is called.
    const std::map<int, std::function<void()>> listeners = e.listeners;
    for (const auto& [id, listener] : listeners)
        if (e.listeners.count(id))
            listener();
}

void DeliverResult(const std::string& key, const LuaResult& result)
{
    EvaluationState& e = Evaluations();
    if (!e.pending.erase(key))
        return; // forgotten meanwhile (shut down)
    KeepResult(key, result);
    if (e.arrivalScheduled || !e.receiver)
        return;
    // Several results delivered before the timer fires share this one call.
    e.arrivalScheduled = true;
    QTimer::singleShot(0, e.receiver, &NotifyResultListeners);
}

void EvaluationWorker()
{
    EvaluationState& e = Evaluations();
    for (;;) {
        EvaluationJob job;
        {
            std::unique_lock<std::mutex> guard(e.lock);
            // The condition is tested before sleeping, so a job queued before the worker first
            // waits is not missed.
            e.wake.wait(guard, [&e] { return e.stop || !e.queue.empty(); });
            if (e.stop)
                return;
            job = std::move(e.queue.front());
            e.queue.pop_front();
        }
        // Runs without the lock, so requests can still be queued while a script is evaluated.
        LuaResult result = RunInLuaProcess(job.script, job.args, job.limits);
        // Held through the posting, so Shutdown cannot take the receiver away between the check
        // and the call.
        const std::lock_guard<std::mutex> guard(e.lock);
        if (e.stop || !e.receiver)
            return;
        QMetaObject::invokeMethod(
            e.receiver,
            [key = std::move(job.key), result = std::move(result)] { DeliverResult(key, result); },
            Qt::QueuedConnection);
    }
}

} // namespace

namespace LuaEvaluations {

void SetBackground(bool on)
{
    EvaluationState& e = Evaluations();
    if (on && !e.receiver) {
        // The worker reads the receiver under this lock. Turning the mode off later keeps the
        // receiver, so jobs already queued still deliver.
        const std::lock_guard<std::mutex> guard(e.lock);
        e.receiver = new QObject;
    }
    e.background = on;
}

bool Background()
{
    return Evaluations().background;
}

std::optional<LuaResult> Request(const std::string& scriptUtf8, const std::string& encodedArgs,
                                 const LuaLimits& limits)
{
    EvaluationState& e = Evaluations();
    std::string key = ResultKey(scriptUtf8, encodedArgs);
    if (const auto it = e.results.find(key); it != e.results.end())
        return it->second;
    if (!e.background || tEvaluateNow) {
        // Blocks the caller, also behind a script the worker is running, as the helper takes one
        // evaluation at a time.
        LuaResult result = RunInLuaProcess(scriptUtf8, encodedArgs, limits);
        KeepResult(key, result);
        return result;
    }
    // A repeated request for a key still pending adds no second job.
    if (!e.pending.insert(key).second)
        return std::nullopt;
    {
        const std::lock_guard<std::mutex> guard(e.lock);
        e.queue.push_back(EvaluationJob{std::move(key), scriptUtf8, encodedArgs, limits});
        // True for the first queued request and again after Shutdown has joined the old worker.
        if (!e.worker.joinable())
            e.worker = std::thread(&EvaluationWorker);
    }
    e.wake.notify_one();
    return std::nullopt;
}

size_t Pending()
{
    return Evaluations().pending.size();
}

int Subscribe(std::function<void()> listener)
{
    EvaluationState& e = Evaluations();
    const int id = e.nextListener++;
    e.listeners.emplace(id, std::move(listener));
    return id;
}

void Unsubscribe(int id)
{
    Evaluations().listeners.erase(id);
}

void Shutdown()
{
    EvaluationState& e = Evaluations();
    // First of all, so that nothing new is posted while the rest is taken down.
    e.StopWorker();
    e.pending.clear();
    e.background = false;
    QObject* receiver = nullptr;
    {
        const std::lock_guard<std::mutex> guard(e.lock);
        std::swap(receiver, e.receiver);
    }
    // Posted deliveries and the listeners' call go with it.
    delete receiver;
    // The timer died with the receiver; left set, the flag would keep later results from ever
    // being announced.
    e.arrivalScheduled = false;
}

void ClearResults()
{
    // The three fields change together, or eviction would count keys that are gone. Pending
    // requests are untouched and their results are still kept on arrival.
    EvaluationState& e = Evaluations();
    e.results.clear();
    e.order.clear();
    e.keptBytes = 0;
}

ImmediateScope::ImmediateScope() : m_previous(tEvaluateNow)
{
    tEvaluateNow = true;
}

ImmediateScope::~ImmediateScope()
{
    // Restoring instead of clearing lets scopes nest: the end of an inner one leaves the outer one
    // in force.
    tEvaluateNow = m_previous;
}

} // namespace LuaEvaluations
