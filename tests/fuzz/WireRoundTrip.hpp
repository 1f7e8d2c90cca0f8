#pragma once

// The wire records' fuzz check, shared by the targets that read records: the
// reader never crashes, its one-pass reading gives what the strict document
// reading gives (the same record, or the same failure and path), and a body
// it accepts is written and read back to the same text (decode, encode,
// decode stable), in both key modes.

#include "FuzzSupport.hpp"

#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <cstdio>
#include <string>
#include <string_view>

namespace vermix::fuzz {

// A read as text: the written record, or the failure's kind and path.
template <class T, class Read>
std::string outcome(Read&& read)
{
    try {
        return "ok " + wire::writeRecord(read());
    } catch (const wire::WireReadError& e) {
        return "failed " + std::to_string(int(e.kind())) + " " + e.path();
    }
}

template <class T>
void sameAsStrict(std::string_view body, wire::KeyMode mode)
{
    const std::string read = outcome<T>([&] { return wire::readRecord<T>(body, mode); });
    const std::string strict = outcome<T>([&] { return wire::detail::readStrict<T>(body, mode); });
    if (read != strict)
        std::fprintf(stderr, "one pass: %.300s\nstrict:   %.300s\n", read.c_str(), strict.c_str());
    check(read == strict, "the one-pass reading differs from the strict reading");
}

template <class T>
void roundTrip(std::string_view body, wire::KeyMode mode)
{
    sameAsStrict<T>(body, mode);
    T first;
    try {
        first = wire::readRecord<T>(body, mode);
    } catch (const wire::WireReadError&) {
        return; // refused: fine, as long as nothing crashed
    }
    std::string written;
    try {
        written = wire::writeRecord(first, mode);
    } catch (const wire::WireWriteError&) {
        check(false, "a record the reader accepted could not be written");
    }
    T second;
    try {
        second = wire::readRecord<T>(written, mode);
    } catch (const wire::WireReadError& e) {
        std::fprintf(stderr, "written: %.300s\n", written.c_str());
        check(false, "the writer's text does not read back");
    }
    check(wire::writeRecord(second, mode) == written, "decode, encode, decode is not stable");
}

template <class T>
void both(std::string_view body)
{
    roundTrip<T>(body, wire::KeyMode::Server);
    roundTrip<T>(body, wire::KeyMode::Plain);
}

} // namespace vermix::fuzz
