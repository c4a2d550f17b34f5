// The replay tests' fixture: a fresh working folder and the fake engine with
// the real recording streams behind it.
#pragma once

#include "game/replay/rpl_stream.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

class RplStreamFixture : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        for (int op = EC_REC_CREATE; op <= EC_REC_READ_HEADER; ++op)
            FakeEnginePassThroughUnrecorded(op);
    }
    void TearDown() override
    {
        RplReset();
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
};
