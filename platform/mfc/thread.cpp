// Worker threads of the class library: AfxBeginThread and CWinThread.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/mfc/afxhooks.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/wndmap.h"

namespace qx::mfc {

namespace {
std::atomic<int> g_runningWorkers{0};
}  // namespace

int RunningWorkerCount() { return g_runningWorkers.load(); }

DWORD CurrentUiThreadId() {
    // The window system numbers threads as they first use it; a short-lived
    // window of this thread tells the number.
    thread_local DWORD id = 0;
    if (!id) {
        HWND probe = ::CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        if (probe) {
            id = ::GetWindowThreadProcessId(probe, nullptr);
            ::DestroyWindow(probe);
        }
    }
    return id;
}

}  // namespace qx::mfc

// What the worker and its object share; it outlives whichever ends first.
struct CWinThread::Impl {
    std::mutex mu;
    std::condition_variable cv;
    bool started = false;  // released from CREATE_SUSPENDED
    bool finished = false;
    DWORD exitCode = 0;
    DWORD threadId = 0;
};

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {

// The workers' shared states by object, and the workers' threads until they
// are joined. It lives to process exit, so a worker that is still ending
// never meets a destroyed registry.
struct Registry {
    std::mutex mu;
    std::map<const CWinThread*, std::shared_ptr<CWinThread::Impl>> impls;
    std::vector<std::pair<std::thread, std::shared_ptr<CWinThread::Impl>>> threads;
};

Registry& Workers() {
    static Registry* registry = new Registry();
    return *registry;
}

std::shared_ptr<CWinThread::Impl> ImplOf(const CWinThread* t) {
    std::lock_guard lock(Workers().mu);
    auto it = Workers().impls.find(t);
    return it == Workers().impls.end() ? nullptr : it->second;
}

void Forget(const CWinThread* t) {
    std::lock_guard lock(Workers().mu);
    Workers().impls.erase(t);
}

// Takes the threads of the workers that have finished (or of every worker)
// out of the registry to be joined, never the calling thread's own. The
// caller holds Workers().mu.
std::vector<std::thread> TakeThreads(bool onlyFinished) {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::thread> taken;
    auto& threads = Workers().threads;
    for (auto it = threads.begin(); it != threads.end();) {
        bool take = it->first.get_id() != self;
        if (take && onlyFinished) {
            std::lock_guard done(it->second->mu);
            take = it->second->finished;
        }
        if (!take) {
            ++it;
            continue;
        }
        taken.push_back(std::move(it->first));
        it = threads.erase(it);
    }
    return taken;
}

}  // namespace

// The shared state is owned by the worker and by the registry; the object
// only drops its entry.
CWinThread::~CWinThread() {
    Forget(this);
    m_impl = nullptr;
}

DWORD CWinThread::ResumeThread() {
    auto impl = ImplOf(this);
    if (!impl) return static_cast<DWORD>(-1);
    std::lock_guard lock(impl->mu);
    DWORD was = impl->started ? 0 : 1;
    impl->started = true;
    impl->cv.notify_all();
    return was;
}

DWORD CWinThread::ExitCode() const {
    auto impl = ImplOf(this);
    if (!impl) return 0;
    std::lock_guard lock(impl->mu);
    return impl->finished ? impl->exitCode : 259;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD createFlags, void*) {
    if (!proc) return nullptr;
    auto* thread = new CWinThread;
    auto impl = std::make_shared<CWinThread::Impl>();
    impl->started = (createFlags & CREATE_SUSPENDED) == 0;
    thread->m_impl = impl.get();
    {
        std::lock_guard lock(Workers().mu);
        Workers().impls[thread] = impl;
    }
    ++qx::mfc::g_runningWorkers;
    std::thread worker([impl, thread, proc, param] {
        DWORD id = qx::mfc::CurrentUiThreadId();
        {
            std::unique_lock lock(impl->mu);
            impl->threadId = id;
            impl->cv.notify_all();
            impl->cv.wait(lock, [&] { return impl->started; });
        }
        UINT code = proc(param);
        bool autoDelete;
        {
            std::lock_guard lock(impl->mu);
            autoDelete = thread->m_bAutoDelete != FALSE;
        }
        if (autoDelete) {
            Forget(thread);
            delete thread;
        }
        {
            std::lock_guard lock(impl->mu);
            impl->exitCode = code;
            impl->finished = true;
            impl->cv.notify_all();
        }
        --qx::mfc::g_runningWorkers;
    });
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(Workers().mu);
        // Workers that have finished are joined now rather than kept to the end.
        ended = TakeThreads(true);
        Workers().threads.emplace_back(std::move(worker), impl);
    }
    for (std::thread& t : ended) t.join();
    // The id is known before the caller can post to the thread.
    std::unique_lock lock(impl->mu);
    impl->cv.wait(lock, [&] { return impl->threadId != 0; });
    thread->m_nThreadID = impl->threadId;
    return thread;
}

void qx::mfc::JoinWorkers() {
    for (;;) {
        std::vector<std::thread> ending;
        {
            std::lock_guard lock(Workers().mu);
            ending = TakeThreads(false);
        }
        if (ending.empty()) return;
        // A worker may start another while it ends; the loop takes that one too.
        for (std::thread& t : ending) t.join();
    }
}

BOOL AfxWaitForThread(CWinThread* thread, DWORD ms) {
    auto impl = ImplOf(thread);
    if (!impl) return TRUE;
    std::unique_lock lock(impl->mu);
    bool done = impl->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return impl->finished; });
    return done ? TRUE : FALSE;
}
