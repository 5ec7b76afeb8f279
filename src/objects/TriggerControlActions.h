#pragma once

// The actions that run and reset other triggers and ask checkpoints to save.
void registerTriggerControlActions();
