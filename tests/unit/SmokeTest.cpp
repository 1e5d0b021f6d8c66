/*
 * Checks that button 0 of a newly built input object is off.
 */
#include "framework/InputControl.h"

#include <gtest/gtest.h>

TEST(Smoke, InputStartsOff) {
    Framework::InputControl input;
    EXPECT_EQ(input.buttons[0].state, Framework::ButtonOff);
}
