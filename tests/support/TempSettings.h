#pragma once
// A test whose settings file lives in a folder of its own, emptied for every
// test, so one test's stored values never reach the next.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Settings.h"

class TempSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        SetSettingsFolder(Dir.path().toStdString());
    }
    void TearDown() override { SetSettingsFolder(std::string()); }
    QTemporaryDir Dir;
};
