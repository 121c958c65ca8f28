-- The team scenario's matrix: a team moves until it is ordered to attack
-- (command 2, signal S2); in "Attack" its sublevel state "Fight" holds the
-- attacked target's id (the command's first value) and keeps the
-- line-of-fire spacing; a new destination (command 1, signal S1) sends it
-- moving again.
local ai = GET_GLOBAL_OBJECT("g_AIManager")

local fight = ai:CreateNewDecisionMatrix()
fight:AddSignal("stop", "S3", "")
fight:AddState("Fight", "TeamAIOnAttackOrder")
fight:FitMatrix()
fight:SetDefaultState("Fight")
fight:AddDefaultStateParam("AIGetCmdParam1")

local m = ai:CreateNewDecisionMatrix()
m:AddSignal("destination", "S1", "")
m:AddSignal("attack", "S2", "")
m:AddState("Move", "TeamAIOnMoveAlongPath")
m:AddState("Attack", "TeamAIOnAttack")
m:FitMatrix()
m:SetDefaultState("Move")
m:AddCommand("Move", "attack", "Attack")
m:AddCommand("Attack", "destination", "Move")
m:AddSublevel("Attack", fight)
return m
