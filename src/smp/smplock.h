// Helpers shared by the two files of the parallel search: ordering fences
// for flags that publish data, locks that survive a dead holder, and the
// answers to synchronous requests.
#pragma once
#include "kova.h"

// Stores before a published flag reach the other processes first, and
// loads after a seen flag are not made early.
static inline void smp_fence() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

// Takes a spin lock of the shared region, storing the taker's number so
// that a lock left by a process that died can be taken over.
void smp_lock_take(LOCK *lock);
// Called in every busy wait with a private counter: now and then the
// master looks for dead workers and a worker for a dead master.
void smp_wait_check(unsigned *spins);
void smp_check_master();
void smp_answer(int value);
void smp_refuse_split_request();
// A worker starting on a search's root takes over the settings and the
// evaluation parameters the master published for it.
void smp_adopt_search_setup();
