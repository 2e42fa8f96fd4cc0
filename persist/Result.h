/*
 * Carries either a call's value or the Failure that took its place, so callers test ok() before
 * they read one; the void form stores only an optional Failure.
 */
#pragma once

#include "persist/Failure.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace vesk::library
{
// A library call's value or its failure. Taking the one it does not hold is a programming error
// (std::bad_variant_access / std::bad_optional_access).
template <typename T>
class Result
{
public:
    // Both constructors are implicit, so a function can return a plain value or a Failure
    // directly.
    Result (T value) : state (std::in_place_index<0>, std::move (value)) {}
    Result (Failure failure) : state (std::in_place_index<1>, std::move (failure)) {}

    bool ok() const noexcept { return state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0> (state); }
    const T& value() const& { return std::get<0> (state); }
    // Lets a move-only value leave an expiring result.
    T&& value() && { return std::get<0> (std::move (state)); }

    const Failure& failure() const { return std::get<1> (state); }

private:
    std::variant<T, Failure> state;
};

template <>
class Result<void>
{
public:
    Result() = default;
    Result (Failure failure) : lost (std::move (failure)) {}

    bool ok() const noexcept { return ! lost.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    const Failure& failure() const { return lost.value(); }

private:
    // Empty means success, so a default-built result is ok.
    std::optional<Failure> lost;
};
}
