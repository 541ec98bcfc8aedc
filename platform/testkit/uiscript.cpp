// The UI-script runner: a JSON script of steps turned into a session, and
// the program-side installation from the environment.
#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/jsonparse.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"

namespace qx::testkit {

namespace {

// Scripts nest no deeper than this.
constexpr int kMaxScriptDepth = 64;

// JSON text of a value for a message or the transcript; bytes that are not
// UTF-8 are replaced, so writing never throws.
std::string Quote(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

[[noreturn]] void Bad(const std::string& what, const nlohmann::json& at) {
    throw std::invalid_argument("UI script: " + what + " in " + Quote(at));
}

// An integer that fits an int (control ids, indexes, steps, answers).
int IntOf(const nlohmann::json& v, const nlohmann::json& at) {
    if (!v.is_number_integer()) Bad("an integer was expected", at);
    if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(INT_MAX)
                               : v.get<int64_t>() < INT_MIN || v.get<int64_t>() > INT_MAX)
        Bad("a number out of range", at);
    return v.get<int>();
}

int AnswerOf(const nlohmann::json& v, const nlohmann::json& at) {
    static const std::pair<const char*, int> names[] = {
        {"IDOK", IDOK},       {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},       {"IDRETRY", IDRETRY},
        {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},     {"IDNO", IDNO},             {"IDTRYAGAIN", IDTRYAGAIN},
        {"IDCONTINUE", IDCONTINUE}};
    if (v.is_number_integer()) return IntOf(v, at);
    if (v.is_string())
        for (const auto& [n, id] : names)
            if (v.get<std::string>() == n) return id;
    Bad("an unknown answer", at);
}

// A visible dialog made from the template among the window's descendants.
HWND VisibleChildDialog(HWND parent, int templateId) {
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h)) continue;
        if (qx::ui::DialogTemplateId(h) == templateId) return h;
        if (HWND inner = VisibleChildDialog(h, templateId)) return inner;
    }
    return nullptr;
}

// An action on the control `id`; a control the dialog lacks ends the run
// as unexpected instead.
template <class F>
DialogAction OnControl(Session& session, int id, F act) {
    return [&session, id, act](DialogDriver& d) {
        if (session.HasControl(d, id)) act(d);
    };
}

DialogAction ActionOf(Session& session, const nlohmann::json& a) {
    if (!a.is_object() || a.size() != 1) Bad("an action must be an object with one key", a);
    const std::string key = a.begin().key();
    const nlohmann::json& v = a.begin().value();
    auto pair = [&](const char* what) {
        if (!v.is_array() || v.size() != 2) Bad(std::string(what) + " takes [ID, value]", a);
    };
    if (key == "click") {
        int id = IntOf(v, a);
        return OnControl(session, id, [id](DialogDriver& d) { d.Click(id); });
    }
    if (key == "type") {
        pair("type");
        int id = IntOf(v[0], a);
        if (!v[1].is_string()) Bad("type takes a text", a);
        std::string text = v[1].get<std::string>();
        return OnControl(session, id, [id, text](DialogDriver& d) { d.Type(id, text); });
    }
    if (key == "replace") {
        pair("replace");
        int id = IntOf(v[0], a);
        if (!v[1].is_string()) Bad("replace takes a text", a);
        std::string text = v[1].get<std::string>();
        return OnControl(session, id, [id, text](DialogDriver& d) { d.Replace(id, text); });
    }
    if (key == "ctrlclick" || key == "shiftclick") {
        pair(key.c_str());
        int id = IntOf(v[0], a), index = IntOf(v[1], a);
        if (key == "ctrlclick") return OnControl(session, id, [id, index](DialogDriver& d) { d.CtrlClick(id, index); });
        return OnControl(session, id, [id, index](DialogDriver& d) { d.ShiftClick(id, index); });
    }
    if (key == "select") {
        pair("select");
        int id = IntOf(v[0], a), index = IntOf(v[1], a);
        return OnControl(session, id, [id, index](DialogDriver& d) { d.Select(id, index); });
    }
    if (key == "check") {
        pair("check");
        int id = IntOf(v[0], a);
        if (!v[1].is_boolean()) Bad("check takes true or false", a);
        bool on = v[1].get<bool>();
        return OnControl(session, id, [id, on](DialogDriver& d) { d.SetCheck(id, on); });
    }
    if (key == "spin") {
        pair("spin");
        int id = IntOf(v[0], a), delta = IntOf(v[1], a);
        return OnControl(session, id, [id, delta](DialogDriver& d) { d.Spin(id, delta); });
    }
    if (key == "focus") {
        int id = IntOf(v, a);
        return OnControl(session, id, [id](DialogDriver& d) { d.Focus(id); });
    }
    if (key == "menu") {
        int id = IntOf(v, a);
        return [id](DialogDriver& d) { d.Menu(id); };
    }
    if (key == "key") {
        UINT vk = v.is_string() ? KeyFromName(v.get<std::string>()) : 0;
        if (!vk) Bad("an unknown key", a);
        return [vk](DialogDriver& d) { d.Key(vk); };
    }
    if (key == "wait") {
        // Until the control is enabled.
        int id = IntOf(v, a);
        return [id](DialogDriver& d) {
            if (!d.Enabled(id)) d.Hold();
        };
    }
    if (key == "await") {
        // Until a message box with the fragment has come.
        if (!v.is_string()) Bad("await takes a text fragment", a);
        std::string fragment = v.get<std::string>();
        return [&session, fragment](DialogDriver& d) {
            if (!session.TakeMessageBox(fragment)) d.Hold();
        };
    }
    if (key == "dump") {
        return [&session](DialogDriver& d) { session.Dump(d.hwnd()); };
    }
    if (key == "ok" || key == "cancel") {
        if (!v.is_boolean() || !v.get<bool>()) Bad(key + " takes true", a);
        if (key == "ok") return [](DialogDriver& d) { d.Ok(); };
        return [](DialogDriver& d) { d.Cancel(); };
    }
    if (key == "in") {
        // The action on the visible child dialog of a template, once it is.
        pair("in");
        int templateId = IntOf(v[0], a);
        DialogAction inner = ActionOf(session, v[1]);
        return [templateId, inner](DialogDriver& d) {
            HWND child = VisibleChildDialog(d.hwnd(), templateId);
            if (!child) return d.Hold();
            DialogDriver driver(child);
            inner(driver);
            if (driver.Held()) d.Hold();
        };
    }
    if (key == "page") {
        int id = IntOf(v, a);
        return [&session, id](DialogDriver& d) { session.Page(d, id); };
    }
    if (key == "drawlog") {
        int id = IntOf(v, a);
        return OnControl(session, id, [&session, id](DialogDriver& d) { session.DrawLog(d, id); });
    }
    if (key == "png") {
        pair("png");
        int id = IntOf(v[0], a);
        if (!v[1].is_string()) Bad("png takes a file name", a);
        std::string path = v[1].get<std::string>();
        if (std::string why = session.DecideOutput("png " + path, path); !why.empty()) throw OutputRefused(why);
        return [&session, id, path](DialogDriver& d) { session.Png(d, id, path); };
    }
    Bad("an unknown action \"" + key + "\"", a);
}

}  // namespace

nlohmann::json ParseUiScript(std::string_view text) {
    try {
        return core::ParseJsonText(text, "UI script", kMaxScriptDepth);
    } catch (const core::InputError& e) {
        throw std::invalid_argument(e.what());
    }
}

void LoadUiScript(Session& session, const nlohmann::json& script) {
    if (!script.is_array()) Bad("the script must be a list of steps", script);
    for (const nlohmann::json& step : script) {
        if (!step.is_object()) Bad("a step must be an object", step);
        if (step.contains("dialog") || step.contains("sheet")) {
            std::vector<DialogAction> actions;
            if (step.contains("do")) {
                if (!step["do"].is_array()) Bad("\"do\" must be a list", step);
                for (const nlohmann::json& a : step["do"]) actions.push_back(ActionOf(session, a));
            }
            if (step.contains("dialog")) {
                session.Dialog(IntOf(step["dialog"], step), std::move(actions));
            } else {
                if (step["sheet"] != true) Bad("\"sheet\" takes true", step);
                session.Sheet(std::move(actions));
            }
        } else if (step.contains("messagebox")) {
            if (!step["messagebox"].is_string()) Bad("\"messagebox\" takes a text fragment", step);
            if (!step.contains("answer")) Bad("a message box step needs an answer", step);
            bool dump = false;
            if (step.contains("dump")) {
                if (!step["dump"].is_boolean()) Bad("\"dump\" takes true or false", step);
                dump = step["dump"].get<bool>();
            }
            session.MessageBox(step["messagebox"].get<std::string>(), AnswerOf(step["answer"], step), dump);
        } else if (step.contains("file")) {
            const nlohmann::json& f = step["file"];
            if (f.is_null()) session.File(std::nullopt);
            else if (f.is_string()) session.File(f.get<std::string>());
            else Bad("\"file\" takes a path or null", step);
        } else if (step.contains("files")) {
            const nlohmann::json& f = step["files"];
            std::vector<std::string> paths;
            if (f.is_array())
                for (const nlohmann::json& p : f)
                    if (p.is_string()) paths.push_back(p.get<std::string>());
            if (paths.empty() || paths.size() != f.size()) Bad("\"files\" takes a list of paths", step);
            session.Files(std::move(paths));
        } else {
            Bad("an unknown step", step);
        }
    }
}

namespace {

// The program's session and its transcript file live until the process ends.
struct Installed {
    std::FILE* out = stderr;
    std::string program;
    std::string transcript;  // the transcript's file, empty for standard error
    Session* session = nullptr;
    qx::sim::RunFiles runFiles;  // the run's outputs, the transcript among them
    bool started = false;        // the transcript is emptied and written
};

Installed& Program() {
    static Installed* p = new Installed;
    return *p;
}

void WriteLine(const nlohmann::json& entry) {
    // An entry before the program said its work starts (a dialog it showed
    // first) starts it.
    StartUiTranscript();
    const Installed& p = Program();
    std::string line = Quote(entry) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), p.out) == line.size() && std::fflush(p.out) == 0) return;
    // A transcript that cannot be written (a full disk) is a set-up fault.
    const int err = errno;
    std::fprintf(stderr, "%s: cannot write the transcript %s: %s\n", p.program.c_str(),
                 p.transcript.empty() ? "to standard error" : p.transcript.c_str(), std::strerror(err));
    std::fflush(stderr);
    qx::sim::ExitNow(1);
}

// One line on standard error: the program's name, `reason` on one line, and
// the machine's folder and the transcript (its file, else standard error).
void TellWithPlaces(const std::string& reason) {
    const Installed& p = Program();
    std::string line = reason;
    for (size_t at = 0; (at = line.find_first_of("\r\n", at)) != std::string::npos;)
        line.replace(at, 1, line[at] == '\n' ? "\\n" : "\\r");
    std::string where;
    if (const qx::sim::SimSystem* sys = qx::sim::SimSystem::Current()) {
        std::error_code ec;
        std::filesystem::path root = std::filesystem::absolute(sys->Root(), ec);
        where = "machine " + (ec ? sys->Root() : root).string() + "; ";
    }
    const std::string transcript = p.transcript.empty() ? "on standard error" : p.transcript;
    std::fprintf(stderr, "%s: %s (%stranscript %s)\n", p.program.c_str(), line.c_str(), where.c_str(),
                 transcript.c_str());
    std::fflush(stderr);
}

// The reason the program ends, as one line on standard error when the
// transcript, which holds it too, goes to a file: a person running the
// program sees why without reading the transcript.
void TellEnd(const std::string& reason) {
    if (!Program().transcript.empty()) TellWithPlaces(reason);
}

// A set-up fault: one line on standard error, and the program ends 1.
[[noreturn]] void SetUpFault(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", Program().program.c_str(), why.c_str());
    std::fflush(stderr);
    qx::sim::ExitNow(1);
}

}  // namespace

bool InstallUiScriptFromEnvironment(const std::string& program, qx::sim::RunFiles runFiles) {
    const char* scriptPath = std::getenv("QX_UI_SCRIPT");
    if (!scriptPath || !*scriptPath) return false;
    Installed& p = Program();
    if (p.session) return true;
    p.program = program;
    SessionOptions options;
    options.runFiles = runFiles;
    options.sink = &WriteLine;
    options.onUnexpected = [](const std::string& reason) {
        std::fflush(Program().out);
        TellEnd(reason);
        qx::sim::ExitNow(3);  // a temporary machine goes too
    };
    // What the program stores before the script first answers it (a set-up,
    // a driver's first look at its printer) is no one's answer: the note on a
    // temporary machine's stores counts from here.
    options.onFirstAnswer = [] {
        if (qx::sim::SimSystem* system = qx::sim::SimSystem::Current()) system->MarkStores();
    };
    p.session = new Session(options);
    // The script is read before the transcript is opened, so that a refused
    // output, or a script that cannot be read, leaves the transcript as it
    // was.
    std::optional<std::string> unreadable;
    try {
        core::InputLimits limits;
        limits.maxDepth = kMaxScriptDepth;
        nlohmann::json script;
        try {
            script = core::ReadJsonFile(scriptPath, limits);
        } catch (const core::InputError& e) {
            // The reading's own faults name the file.
            throw std::runtime_error(std::string("UI script: ") + e.what());
        }
        try {
            LoadUiScript(*p.session, script);
        } catch (const OutputRefused&) {
            throw;
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("UI script: ") + scriptPath + ": " + e.what());
        }
    } catch (const OutputRefused& e) {
        // A set-up fault: nothing of the script has run.
        SetUpFault(e.what());
    } catch (const std::exception& e) {
        unreadable = e.what();
    }
    if (const char* t = std::getenv("QX_UI_TRANSCRIPT"); t && *t) {
        // Decided with the run's other outputs (by the program host, else
        // here); emptied only once the program's work starts.
        const std::string name = "QX_UI_TRANSCRIPT";
        if (!runFiles.Output(name))
            if (std::string why = runFiles.Decide(name, "the transcript", t, qx::sim::OutputWrite::kStreamed);
                !why.empty())
                SetUpFault(why);
    }
    p.runFiles = runFiles;
    if (unreadable) {
        // Nothing of the run's work started: one line, the transcript as it was.
        std::string line = *unreadable;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "%s: %s\n", p.program.c_str(), line.c_str());
        std::fflush(stderr);
        qx::sim::ExitNow(2);
    }
    // A run that never started its work (refused by a check of the
    // program's own) leaves the transcript as it was.
    std::atexit([] {
        if (Program().session && Program().started) Program().session->Finish();
    });
    return true;
}

void TellRunFailed(const std::string& what) {
    std::fflush(Program().out);
    TellWithPlaces(what);
}

void StartUiTranscript() {
    Installed& p = Program();
    if (!p.session || p.started) return;
    p.started = true;
    const char* t = std::getenv("QX_UI_TRANSCRIPT");
    if (!t || !*t) return;
    const std::string name = "QX_UI_TRANSCRIPT";
    if (std::string why = p.runFiles.Start({name}); !why.empty()) SetUpFault(why);
    const qx::sim::RunOutput& transcript = *p.runFiles.Output(name);
    if (transcript.place == qx::sim::RunOutput::Place::kStandardOutput) {
        p.out = stdout;
        p.transcript = t;
    } else if (transcript.place != qx::sim::RunOutput::Place::kStandardError) {
        const int fd = ::fcntl(transcript.fd, F_DUPFD_CLOEXEC, 3);
        p.out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (!p.out) SetUpFault(transcript.Failure(errno));
        p.transcript = t;
    }
}

}  // namespace qx::testkit
