#pragma once
// Everything the games call.
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/list.h"
#include "platform/numbers.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/stream.h"
#include "platform/text.h"
