#include "platform/core/RegKey.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include "platform/core/RegistryStore.h"
#include "platform/core/RegistryText.h"
#include "platform/core/SqliteStore.h"
#include "platform/core/Warnings.h"

namespace zel {

namespace {

using registry::KeyPath;
using registry::RegistryStore;
using registry::Type;
using registry::Value;

constexpr char kRegistryFileSetting[] = "ORV_REGISTRY_FILE";
constexpr int kDefaultBusyTimeoutMs = 5000;

// The hive: the store chosen on first use, behind one lock. Every member is used under `lock`.
class Hive {
public:
    std::recursive_mutex lock;

    RegistryStore& Store() {
        // A connection inherited over fork belongs to the parent: never use or close it here.
        if (store_ && openedBy_ != ::getpid()) {
            static_cast<void>(store_.release());
            batchDepth_ = 0;
        }
        if (!store_) Open();
        return *store_;
    }
    void Clear() { Replace(registry::MakeMemoryStore()); }
    // Before a fork (under the lock): a child must never inherit an open database, so the file is
    // closed here and opened again on the next use. Not inside a batch, which would be lost.
    void CloseForFork() {
        if (fileBacked_ && batchDepth_ == 0) Replace(nullptr);
    }
    // In the child of a fork. The lock is held by the forking thread, which has a new identity here:
    // it is made anew and taken again for each RegBatch that thread holds. A database still open
    // (the fork came inside a batch) is the parent's: never used or closed here; the child keeps
    // its settings in memory.
    void AfterForkInChild() {
        new (&lock) std::recursive_mutex;
        for (int i = 0; i < openBatches; ++i)
            lock.lock();
        if (fileBacked_) {
            static_cast<void>(store_.release());
            Replace(registry::MakeMemoryStore());
            AddWarning(
                "This process was forked inside a registry batch; its settings are kept in memory only",
                true);
        }
    }

    int openBatches = 0; // RegBatch objects alive (all on the thread that holds the lock)
    void Reload() { Replace(nullptr); }

    void SetBusyTimeout(int ms) {
        busyTimeoutMs_ = ms;
        Reload(); // the next use opens with the new timeout
    }
    int GetBusyTimeout() const { return busyTimeoutMs_; }

    void BeginBatch() {
        RegistryStore& store = Store(); // opens first: opening starts with no batch
        if (batchDepth_++ == 0) store.BeginBatch();
    }
    bool EndBatch() {
        if (batchDepth_ == 0 || --batchDepth_ > 0) return true;
        return Store().EndBatch();
    }

private:
    void Replace(std::unique_ptr<RegistryStore> store) {
        if (store_ && openedBy_ != ::getpid()) static_cast<void>(store_.release());
        store_ = std::move(store);
        openedBy_ = ::getpid();
        batchDepth_ = 0;
        fileBacked_ = false;
    }

    void Open() {
        const char* env = std::getenv(kRegistryFileSetting);
        std::unique_ptr<RegistryStore> store;
        if (env && *env) store = registry::OpenSqliteStore({std::string(env), busyTimeoutMs_});
        // Without a file, or when the file must be left alone: memory for the run.
        bool fileBacked = store != nullptr;
        Replace(store ? std::move(store) : registry::MakeMemoryStore());
        fileBacked_ = fileBacked;
    }

    std::unique_ptr<RegistryStore> store_;
    pid_t openedBy_ = 0;
    int batchDepth_ = 0;
    bool fileBacked_ = false; // store_ is the settings database
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
};

Hive& TheHive();

void BeforeFork() {
    TheHive().lock.lock(); // no other thread is inside the hive while the process forks
    TheHive().CloseForFork();
}

void AfterForkInParent() {
    TheHive().lock.unlock();
}

void AfterForkInChild() {
    TheHive().AfterForkInChild();
}

Hive& TheHive() {
    // Never destroyed: settings may be read during exit.
    static Hive* h = [] {
        pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
        return new Hive;
    }();
    return *h;
}

using HiveLock = std::lock_guard<std::recursive_mutex>;

bool FindValue(const cstring& path, strptr name, Value& v) {
    return TheHive().Store().FindValue(registry::SplitPath(path), std::string(name.data(), name.size()), v);
}

bool Store(const cstring& path, strptr name, Value v) {
    Hive& h = TheHive();
    HiveLock g(h.lock);
    v.name.assign(name.data(), name.size());
    return h.Store().StoreValue(registry::SplitPath(path), v);
}

std::vector<cstring> ToNames(const std::vector<std::string>& names) {
    std::vector<cstring> out;
    out.reserve(names.size());
    for (const std::string& n : names)
        out.emplace_back(strptr(n));
    return out;
}

} // namespace

RegKey::RegKey(strptr path) : path_(path) {}

RegKey::RegKey(const RegKey& parent, strptr subkey) : path_(parent.path_) {
    path_ << "\\" << subkey;
}

bool RegKey::ExistsQ() const {
    HiveLock g(TheHive().lock);
    return TheHive().Store().KeyExists(registry::SplitPath(path_));
}

bool RegKey::GetString(strptr name, cstring& value) const {
    HiveLock g(TheHive().lock);
    Value v;
    if (!FindValue(path_, name, v) || v.type != Type::String) return false;
    value = cstring(strptr(v.text));
    return true;
}

bool RegKey::GetInt(strptr name, int& value) const {
    HiveLock g(TheHive().lock);
    Value v;
    if (!FindValue(path_, name, v) || !registry::IsWord(v.type)) return false;
    value = int(int32_t(v.word));
    return true;
}

bool RegKey::GetUnsigned(strptr name, unsigned& value) const {
    HiveLock g(TheHive().lock);
    Value v;
    if (!FindValue(path_, name, v) || !registry::IsWord(v.type)) return false;
    value = v.word;
    return true;
}

bool RegKey::GetFloat(strptr name, float& value) const {
    HiveLock g(TheHive().lock);
    Value v;
    if (!FindValue(path_, name, v) || (v.type != Type::Float && v.type != Type::Double)) return false;
    value = v.type == Type::Float ? v.f : float(v.d);
    return true;
}

bool RegKey::GetDouble(strptr name, double& value) const {
    HiveLock g(TheHive().lock);
    Value v;
    if (!FindValue(path_, name, v) || (v.type != Type::Float && v.type != Type::Double)) return false;
    value = v.type == Type::Double ? v.d : double(v.f);
    return true;
}

bool RegKey::GetBool(strptr name, bool& value) const {
    HiveLock g(TheHive().lock);
    Value v;
    if (!FindValue(path_, name, v) || !registry::IsWord(v.type)) return false;
    value = v.word != 0;
    return true;
}

bool RegKey::SetString(strptr name, strptr value) {
    Value v;
    v.type = Type::String;
    v.text.assign(value.data(), value.size());
    return Store(path_, name, std::move(v));
}

bool RegKey::SetInt(strptr name, int value) {
    return Store(path_, name, registry::Word(Type::Int, uint32_t(value)));
}

bool RegKey::SetUnsigned(strptr name, unsigned value) {
    return Store(path_, name, registry::Word(Type::Unsigned, value));
}

bool RegKey::SetFloat(strptr name, float value) {
    Value v;
    v.type = Type::Float;
    v.f = value;
    return Store(path_, name, std::move(v));
}

bool RegKey::SetDouble(strptr name, double value) {
    Value v;
    v.type = Type::Double;
    v.d = value;
    return Store(path_, name, std::move(v));
}

bool RegKey::SetBool(strptr name, bool value) {
    return Store(path_, name, registry::Word(Type::Bool, value ? 1 : 0));
}

bool RegKey::DeleteValue(strptr name) {
    HiveLock g(TheHive().lock);
    return TheHive().Store().RemoveValue(registry::SplitPath(path_), std::string(name.data(), name.size()));
}

bool RegKey::DeleteKey() {
    KeyPath key = registry::SplitPath(path_);
    // The root is not a key one can delete: that would wipe every setting.
    if (key.empty()) return false;
    HiveLock g(TheHive().lock);
    return TheHive().Store().RemoveKey(key);
}

std::vector<cstring> RegKey::GetSubkeyNames() const {
    HiveLock g(TheHive().lock);
    return ToNames(TheHive().Store().SubkeyNames(registry::SplitPath(path_)));
}

std::vector<cstring> RegKey::GetValueNames() const {
    HiveLock g(TheHive().lock);
    return ToNames(TheHive().Store().ValueNames(registry::SplitPath(path_)));
}

RegBatch::RegBatch() {
    TheHive().lock.lock(); // held until Commit
    ++TheHive().openBatches;
    TheHive().BeginBatch();
}

RegBatch::~RegBatch() {
    Commit();
}

bool RegBatch::Commit() {
    if (!open_) return true;
    open_ = false;
    bool stored = TheHive().EndBatch();
    --TheHive().openBatches;
    TheHive().lock.unlock();
    return stored;
}

void ClearRegistry() {
    HiveLock g(TheHive().lock);
    TheHive().Clear();
}

void ReloadRegistry() {
    HiveLock g(TheHive().lock);
    TheHive().Reload();
}

void SetRegistryBusyTimeout(int milliseconds) {
    HiveLock g(TheHive().lock);
    TheHive().SetBusyTimeout(milliseconds);
}

int GetRegistryBusyTimeout() {
    HiveLock g(TheHive().lock);
    return TheHive().GetBusyTimeout();
}

bool RewriteRegistryText(strptr text, cstring& rewritten, cstring& error) {
    registry::Key root;
    std::string why;
    if (!registry::ParseRegistryText(std::string(text.data(), text.size()), root, why)) {
        error = cstring(strptr(why));
        return false;
    }
    rewritten = cstring(strptr(registry::RegistryText(root)));
    return true;
}

cstring DumpRegistry() {
    HiveLock g(TheHive().lock);
    return cstring(strptr(registry::RegistryText(TheHive().Store().Snapshot())));
}

} // namespace zel
