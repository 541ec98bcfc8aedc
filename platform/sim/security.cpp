/*
 * Simulates building security identifiers and checking token membership. SetAdministrator keeps a
 * flag in each machine's SecurityState, guarded by its mutex, and SetSidAllocationFails sets one
 * process-wide switch. AllocateAndInitializeSid builds a SimSid on the heap, which FreeSid
 * deletes. CheckTokenMembership counts the caller a member only when the identifier is the
 * Administrators alias and the current machine's flag is set, or when no machine is current.
 */
#include "platform/sim/security.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/core/error.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

struct SecurityState {
    explicit SecurityState(SimSystem&) {}
    std::mutex mutex;
    bool administrator = true;
};

// Process-wide rather than per machine, so every SimSystem sees the same switch.
std::atomic<bool> g_sidFails{false};

}  // namespace

void SetAdministrator(SimSystem& sys, bool member) {
    auto& state = sys.State<SecurityState>();
    std::lock_guard lock(state.mutex);
    state.administrator = member;
}

namespace {

bool IsAdministrator(SimSystem& sys) {
    auto& state = sys.State<SecurityState>();
    std::lock_guard lock(state.mutex);
    return state.administrator;
}

}  // namespace

void SetSidAllocationFails(bool fail) { g_sidFails = fail; }

namespace {

bool SidAllocationFails() { return g_sidFails; }

}  // namespace

}  // namespace qx::sim

namespace {

// Revision, count, authority, then the sub-authorities.
struct SimSid {
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    DWORD SubAuthority[8];
};

// Only the NT authority with exactly two sub-authorities, the built-in domain then the admins
// alias, matches.
bool IsAdministratorsAlias(const SimSid& sid) {
    static constexpr BYTE nt[6] = {0, 0, 0, 0, 0, SECURITY_NT_AUTHORITY_VALUE};
    return sid.SubAuthorityCount == 2 && std::memcmp(sid.IdentifierAuthority.Value, nt, 6) == 0 &&
           sid.SubAuthority[0] == SECURITY_BUILTIN_DOMAIN_RID && sid.SubAuthority[1] == DOMAIN_ALIAS_RID_ADMINS;
}

}  // namespace

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount, DWORD s0,
                              DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* pSid) {
    // Cleared first, so any failing call leaves the caller a null identifier.
    if (pSid) *pSid = nullptr;
    if (pIdentifierAuthority == nullptr || pSid == nullptr || nSubAuthorityCount < 1 || nSubAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (qx::sim::SidAllocationFails()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    auto* sid = new SimSid{1, nSubAuthorityCount, *pIdentifierAuthority, {s0, s1, s2, s3, s4, s5, s6, s7}};
    // Arguments past the count were stored by the initializer, so this zeroes them.
    for (int i = nSubAuthorityCount; i < 8; ++i) sid->SubAuthority[i] = 0;
    *pSid = sid;
    return TRUE;
}

PVOID FreeSid(PSID pSid) {
    delete static_cast<SimSid*>(pSid);
    return nullptr;
}

BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
    // Only a null token, the caller's, is accepted; any other handle fails as invalid, even when
    // the other arguments are also bad.
    if (SidToCheck == nullptr || IsMember == nullptr || TokenHandle != nullptr) {
        SetLastError(TokenHandle != nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    qx::sim::SimSystem* sys = qx::sim::SimSystem::Current();
    bool admin = sys ? qx::sim::IsAdministrator(*sys) : true;
    *IsMember = IsAdministratorsAlias(*static_cast<const SimSid*>(SidToCheck)) && admin ? TRUE : FALSE;
    return TRUE;
}
