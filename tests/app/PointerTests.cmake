# Included by ctest after the discovered tests of test_app_gl. The GL tests share one X
# display and so its one pointer: a game whose level hides the cursor (the courtyard, the
# controls course, player, tool, shelter, bell yard, wind court, ember yard and meadow demos' first-person views (the options tests play the meadow), the forest clearing's trail,
# and the feeding screen's and the scope's drives on Wembick's green) keeps the pointer inside its
# own window, which would stop the yard's picker test from dragging the cursor across its
# window. Such tests take turns.
foreach(name IN LISTS test_app_gl_TESTS)
  if(name MATCHES "^(YardGlTest|PlayerDemoGlTest|ToolDemoGlTest|ShelterDemoGlTest|LogicThreeDemoGlTest|LogicFourDemoGlTest|FrontEndGlTest|FeedingGlTest|ScopeGlTest|IslandCampGlTest|IslandForestGlTest|Languages/IslandLoopGlTest|ParticlesGlTest|MeadowGlTest|OptionsGlTest)\\." OR name MATCHES "^Levels/DemoLevelsGlTest\\..*/(Church_DemoControls|Demo|PlayerDemo|ToolDemo|ShelterDemo|LogicThreeDemo|LogicFourDemo|ParticlesDemo|MeadowDemo|Forest_Inner|Camp) ")
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK display_pointer)
  endif()
endforeach()
