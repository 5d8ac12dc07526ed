/*
 * Tests of Lifetime's watches: a watch is alive only while the life it was taken from goes on, and
 * a copy follows that same life.
 */
#include <gtest/gtest.h>

#include <memory>

#include "runtime/Lifetime.h"

using velmarin::runtime::Lifetime;

TEST(Lifetime, AWatchSeesItsOwnLifeOnly) {
    Lifetime::Watch unset;
    EXPECT_FALSE(unset.alive()) << "a watch of nothing is never alive";

    auto owner = std::make_unique<Lifetime>();
    const Lifetime::Watch kept = owner->watch();
    Lifetime::Watch copied = kept;
    EXPECT_TRUE(kept.alive());
    owner.reset();
    EXPECT_FALSE(kept.alive()) << "the owner went";
    EXPECT_FALSE(copied.alive());
}

TEST(Lifetime, EndedAndRenewed) {
    Lifetime server;
    const Lifetime::Watch first = server.watch();
    // end() closes the current life, and renew() begins a new one that watches taken earlier never
    // see.
    server.end();
    EXPECT_FALSE(first.alive());
    EXPECT_FALSE(server.watch().alive()) << "no watch is alive until the owner starts again";

    server.renew();
    const Lifetime::Watch second = server.watch();
    EXPECT_TRUE(second.alive());
    EXPECT_FALSE(first.alive()) << "a watch of an earlier life stays ended";
}
