// Clang's thread-safety annotations, as macros that other compilers see as nothing.
//
// A lock type is a CAPABILITY; its lock and unlock functions say ACQUIRE / RELEASE (or the
// _SHARED forms for readers); a guard that holds one for a scope is a SCOPED_CAPABILITY. Data
// that a lock guards is GUARDED_BY it; a function that must be called with a lock held says
// REQUIRES, one that takes the lock itself EXCLUDES. The clang build with -Wthread-safety
// (tools/thread_safety_check.sh) checks every use against these declarations.
#pragma once

#if defined(__clang__)
#define KW_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KW_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) KW_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY KW_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) KW_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) KW_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) KW_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) KW_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) KW_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) KW_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define ACQUIRE(...) KW_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) KW_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) KW_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) KW_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) KW_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) KW_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) KW_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) KW_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) KW_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS KW_THREAD_ANNOTATION(no_thread_safety_analysis)
