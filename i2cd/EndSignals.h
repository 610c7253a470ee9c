// SIGTERM, SIGINT and SIGHUP end the daemon: the handler only records the signal and wakes the
// request loop through a pipe, so that the request under way finishes (its transfer ends as
// after a failure: a read cut short is not acknowledged before the stop) before the node goes.
#pragma once

namespace vorn::i2cd {

class EndSignals {
  public:
    // Installs the handlers (signals inherited as ignored stay ignored) and ignores SIGPIPE.
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Readable once a signal came.
    int WakeFd() const;
    // Any thread, any time: true once a signal came.
    static bool Received();
};

}  // namespace vorn::i2cd
