#include "platform/winapi/CriticalSection.h"

// The mutex is made with the structure; initializing and deleting have
// nothing left to do but keep the calls' places in the code.
void InitializeCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSection(CRITICAL_SECTION* section) { section->Mutex.lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->Mutex.unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION*) {}
