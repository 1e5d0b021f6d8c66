#include "server/Metrics.h"

#include <sstream>

namespace Server {

void Metrics::ObserveVerification(double seconds) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < Buckets.size(); ++i) {
        // Buckets are cumulative, as Prometheus expects: 0.3 seconds adds one to the buckets for
        // 0.5, 1, 2.5, 5 and 10, and leaves the three smaller ones alone.
        bucketCounts_[i] += seconds <= Buckets[i] ? 1 : 0;
    }
    ++count_;
    sum_ += seconds;
}

std::string Metrics::Text(std::int64_t queueLength) const {
    std::ostringstream out;
    auto counter = [&](const char* name, const char* help, std::uint64_t value) {
        out << "# HELP " << name << " " << help << "\n# TYPE " << name << " counter\n" << name << " " << value << "\n";
    };
    counter("wadamoku_http_requests_total", "HTTP requests answered.", requests);
    counter("wadamoku_submissions_total", "New runs accepted for verification.", submissions);
    counter("wadamoku_duplicate_submissions_total", "Posts of a run already stored.", duplicates);
    counter("wadamoku_refused_submissions_total", "Submissions refused (bad input, rate, full queue).", refused);
    counter("wadamoku_runs_verified_total", "Runs verified by this process.", verified);
    counter("wadamoku_runs_rejected_total", "Runs rejected by this process.", rejected);
    counter("wadamoku_http_connections_refused_total",
            "Connections answered 503 and closed: too many open, in all or from their address.", connectionsRefused);
    out << "# HELP wadamoku_http_connections_open HTTP connections open.\n"
        << "# TYPE wadamoku_http_connections_open gauge\nwadamoku_http_connections_open " << openConnections << "\n";
    out << "# HELP wadamoku_queue_length Runs waiting for verification (all servers of the database).\n"
        << "# TYPE wadamoku_queue_length gauge\nwadamoku_queue_length " << queueLength << "\n";
    std::lock_guard lock(mutex_);
    out << "# HELP wadamoku_verification_seconds Wall time of a re-play.\n"
        << "# TYPE wadamoku_verification_seconds histogram\n";
    for (std::size_t i = 0; i < Buckets.size(); ++i) {
        out << "wadamoku_verification_seconds_bucket{le=\"" << Buckets[i] << "\"} " << bucketCounts_[i] << "\n";
    }
    out << "wadamoku_verification_seconds_bucket{le=\"+Inf\"} " << count_ << "\n"
        << "wadamoku_verification_seconds_sum " << sum_ << "\nwadamoku_verification_seconds_count " << count_ << "\n";
    return out.str();
}

} // namespace Server
