// For the fuzz targets that parse JSON: AddressSanitizer keeps two frames of
// the stack of each allocation and free, the allocator's and its caller's.
//
// The JSON reader is the system's library, built without frame pointers.
// The fast unwinder follows the frame pointer register out of the reader's
// frames and, while a nested document is being read, finds that register
// pointing at the reader's own data on the stack: it takes the heap addresses
// there for return addresses. Almost every allocation of a nested answer
// then had a stack never seen before, and AddressSanitizer keeps every stack
// it has seen for the life of the process. A long campaign grew by gigabytes
// that way (about 30 KB an answer nested 900 deep) while the program held
// nothing, and growth of the program's own could not be told from it.
//
// The first two frames are always true (the allocator's own frame is sound),
// so the stacks kept stay as few as the places that allocate. Unwinding from
// the unwind tables instead would also keep them true, at a sixth of the runs
// a second. A report of these targets thus names only the function that
// allocated or freed; run its input again for the whole stacks:
//   ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0 fuzz_NAME INPUT
// (ASAN_OPTIONS wins over this default).
//
// Include it in the one source file of the target.
#pragma once

extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }
