#!/usr/bin/env python3
"""Writes the subtitle files that seed the subtitles fuzz target.

The seeds hold every attribute and list form the subtitle reader knows: a character collection
with timed settings, a choice line with an eating option, quest and chat lines, a jump line, hidden
lines with their conditions, and one file in UTF-16 so the fuzzer starts from both encodings.
Run from the repository root:

    python3 tools/content/make_subtitle_fuzz_seeds.py
"""
import os

OUT = os.path.join("fuzz", "seeds", "subtitles")

CHARACTER = """<?xml version="1.0" encoding="UTF-8"?>
<Subtitles>
<SubtitleCollection type="Character">
  <Subtitle id="1" character="Pim" speakerText="Pim the Potter" text="The kiln is warm today."
            duration="2.5" eventName="Voice/Pim/1" nextDialogueID="2, Quest" nextDialogueDelay="-0.25"
            emotionStart="Glad" emotionEnd="" stoppedAnimation="Idle" faceSpeaker="Olo, Tam"
            setEmotion="Glad;Pim,1.5,Calm,2" setAnimation="Pim,0.5,Wave" setTarget="Kiln"
            setLookAt="Olo,1,Pim" setTrigger="2.0,DoorTrigger@Yard;Bell" focusTargets="Olo" />
  <Subtitle id="2" character="Pim" text="Will you fetch some clay?" option0="Yes" option1="Later"
            option2="" option3="Tell me more" isEat="1" indent="1" nextDialogueID="3,4,Chat,5"
            allowBack="1" enableControls="0" focusTarget="1" />
  <Subtitle id="3" character="Pim" isBack="1" text="Back" />
  <Subtitle id="4" character="Pim" nextDialogueID="6,7" style="Interview" />
</SubtitleCollection>
</Subtitles>
"""

QUESTS = """<?xml version="1.0" encoding="UTF-8"?>
<Subtitles>
<SubtitleCollection type="Level">
  <Subtitle id="10" character="Tam" quest="Clay" questState="Active,ConditionMet" questStage="12"
            text="Any luck with the clay?" setQuestRequirement="TalkToTam" />
  <Subtitle id="11" character="Tam" chat="Clay" chatState="Completed" chatStage="3" text="Lovely pots." />
  <Subtitle id="12" character="Tam" hiddenByDefault="1" unHideOnQuestConditionMet="Clay"
            hideOnQuestConditionMet="Kiln" allowUnHideOnQuestConditionMet="1" text="A secret."
            hideBeforeShow="10, 11" afterSelectionHide="12" afterSelectionUnhide="13,,14"
            hideIfRead="10" clearRead="11" unskippable="1" useTriggerForPosition="1"
            turnToCharacter="Pim" lookAtCharacter="Olo" nextTriggerID="Gate@Yard" />
  <Subtitle id="0" text="Listed but never found" />
  <Subtitle />
</SubtitleCollection>
</Subtitles>
"""

UTF16 = """<?xml version="1.0" encoding="UTF-16"?>
<Subtitles>
  <Subtitle id="20" character="Ëlo" text="Здравствуй, гончар!" duration="abc" nextDialogueDelay="" />
</Subtitles>
"""


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "character.xml"), "w", encoding="utf-8") as f:
        f.write(CHARACTER)
    with open(os.path.join(OUT, "quests.xml"), "w", encoding="utf-8") as f:
        f.write(QUESTS)
    with open(os.path.join(OUT, "utf16.xml"), "wb") as f:
        f.write(UTF16.encode("utf-16"))  # with byte-order mark
    with open(os.path.join(OUT, "lists.txt"), "w", encoding="utf-8") as f:
        f.write(" 12, Quest,,x, 7;Guide,1.5,Sad,2;Baker,0,Happy")


if __name__ == "__main__":
    main()
