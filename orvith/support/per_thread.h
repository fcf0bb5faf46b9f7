// per_thread.h: an object of each type per thread, made on first use.
//   T& per_thread<T>();
// A thread_local object with a destructor has glibc register that
// destructor when the thread first uses it, and a registration that finds
// no memory ends the process. Here the object is owned by a pthread key
// instead, freed when its thread ends, and no memory is std::bad_alloc.
#pragma once

#include <pthread.h>

#include <memory>
#include <new>

namespace testcore {

template <class T>
T& per_thread() {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    if (pthread_key_create(&k, [](void* p) { delete static_cast<T*>(p); }) != 0) throw std::bad_alloc();
    return k;
  }();
  thread_local T* mine = nullptr;  // trivially destructible: nothing registered
  if (!mine) {
    auto made = std::make_unique<T>();
    if (pthread_setspecific(key, made.get()) != 0) throw std::bad_alloc();
    mine = made.release();
  }
  return *mine;
}

}  // namespace testcore
