#pragma once

// Every public type of the sound-event layer, for callers that use most of them.
#include "platform/sound/Bank.h"
#include "platform/sound/Bus.h"
#include "platform/sound/ChannelGroup.h"
#include "platform/sound/CoreSystem.h"
#include "platform/sound/DSP.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"
#include "platform/sound/SoundTypes.h"
#include "platform/sound/StudioSystem.h"
#include "platform/sound/VCA.h"
