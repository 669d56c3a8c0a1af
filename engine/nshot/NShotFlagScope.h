#pragma once
// Raises a one-byte flag of the N-shot editor (m_building, m_refreshing) for a scope and gives
// it back its value afterwards, so that a nested fill does not lower the flag of its caller.

#include <cstdint>

class NShotFlagScope {
public:
    explicit NShotFlagScope(std::uint8_t& flag) : m_flag(flag), m_saved(flag) { m_flag = 1; }
    ~NShotFlagScope() { m_flag = m_saved; }
    NShotFlagScope(const NShotFlagScope&) = delete;
    NShotFlagScope& operator=(const NShotFlagScope&) = delete;

private:
    std::uint8_t& m_flag;
    std::uint8_t m_saved;
};
