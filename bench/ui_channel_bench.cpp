// Throughput of the bounded UI channel: one producer thread sending, the
// consumer draining without waiting as the frame update does.
#include <benchmark/benchmark.h>

#include <thread>

#include "wallet/ui/ui_channel.h"

namespace {

void BM_UiChannelSendDrain(benchmark::State& state) {
  const int per_batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto [sender, receiver] = orbanite::make_ui_channel();
    std::thread producer([&, s = sender] {
      for (int i = 0; i < per_batch; ++i) (void)s.send(orbanite::UiMessage::Success{"✅ Transfert ORBA envoyé !"});
    });
    int received = 0;
    while (received < per_batch) {
      if (receiver.try_receive()) {
        ++received;
      } else {
        std::this_thread::yield();
      }
    }
    producer.join();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * per_batch);
}
BENCHMARK(BM_UiChannelSendDrain)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
