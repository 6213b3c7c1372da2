// Secret work on a stack of its own that is wiped when the work ends.
//
// Phrase checking, ICU's cleaning and the key derivation leave words of the
// phrase in local buffers, of this code and of the libraries it calls. On an
// ordinary thread those bytes stay below the stack pointer as long as the
// thread lives, and partly in the stack it leaves for reuse; here the stack is
// a private mapping that is wiped and released once the work returns.
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace orbanite {

namespace wiped_stack_detail {
// Runs call(context) on a new thread whose stack is wiped and unmapped after
// it ends. When no such thread can be made, runs it on the calling thread.
void run(void (*call)(void*), void* context);
}  // namespace wiped_stack_detail

// Runs `work` to its end on a wiped stack and gives what it returns; what it
// throws is thrown again here. Blocks the calling thread meanwhile.
template <typename Work>
auto run_on_wiped_stack(Work&& work) -> std::invoke_result_t<Work&> {
  using Value = std::invoke_result_t<Work&>;
  struct Context {
    Work* work;
    std::conditional_t<std::is_void_v<Value>, bool, std::optional<Value>> value{};
    std::exception_ptr error;
  } context{&work, {}, nullptr};
  wiped_stack_detail::run(
      [](void* raw) {
        auto* held = static_cast<Context*>(raw);
        try {
          if constexpr (std::is_void_v<Value>) {
            (*held->work)();
          } else {
            held->value.emplace((*held->work)());
          }
        } catch (...) {
          held->error = std::current_exception();
        }
      },
      &context);
  if (context.error) std::rethrow_exception(context.error);
  if constexpr (!std::is_void_v<Value>) return std::move(*context.value);
}

}  // namespace orbanite
