// Security identifiers and the token-membership check. The machine knows one
// group membership that matters to the programs: whether the user belongs to
// the built-in Administrators alias (a machine setting, a member by default).
// Building an identifier can be made to fail for tests.
#pragma once

#include "platform/core/wintypes.h"

struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;
using PSID = void*;
using PBOOL = BOOL*;

inline constexpr BYTE SECURITY_NT_AUTHORITY_VALUE = 5;
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;

// A new identifier of 1 to 8 sub-authorities, freed with FreeSid; FALSE with
// error 87 for a count outside 1..8, or error 8 when building fails.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                              DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                              DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                              DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid);
// Answers null.
PVOID FreeSid(PSID pSid);
// Whether the token (null: the caller's) is an enabled member of the group the
// identifier names. Only the Administrators alias can be a member.
BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember);

namespace qx::sim {

class SimSystem;

void SetAdministrator(SimSystem& sys, bool member);
// While set, AllocateAndInitializeSid fails.
void SetSidAllocationFails(bool fail);

}  // namespace qx::sim
