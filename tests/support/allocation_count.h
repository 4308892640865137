#pragma once

namespace orvane::test {

// How many times the global operator new has been called in this test program so far. A test
// program that links orvane_allocation_count has every allocation pass through a counting
// replacement, so a test can tell whether code it calls allocates.
long allocationCount();

} // namespace orvane::test
