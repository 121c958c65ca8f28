-- The level start runs this file; the tests read what it leaves behind.
ServerScriptRan = 1
InitPlayerCalls = 0

function InitPlayer()
    InitPlayerCalls = InitPlayerCalls + 1
    if FailInitPlayer then
        error("InitPlayer failed on purpose")
    end
end
