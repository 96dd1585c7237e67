#pragma once
// The engine core in one include: objects, components, scenes, time, sequences, log, random.
#include "platform/event.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/scene_object.h"
#include "platform/world.h"
