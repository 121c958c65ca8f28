#pragma once
// The one numbering of the game objects' property ids: every class that
// publishes a property of one meaning registers it under the same id, so
// code that reads a property by id reads the same meaning on any object.
// Within one class chain an id names one property. The gaps are unused.
// The constants carry the names the classes register, letter case included.

namespace PropertyIds {

const int Belong = 0;
const int Prototype = 1;
const int PrototypeId = 2;
const int Name = 3;
const int Pos = 4;
const int Rot = 5;
const int Mass = 6;
const int NodeScale = 7;
const int Fuel = 9;
const int MaxFuel = 10;
const int Money = 11;
const int DriftCoeff = 12;
const int GadgetAntiMissileRadius = 13;
const int RemoveWhenChildrenDead = 14;
const int TeamTacticPrototype = 15;
const int TeamTacticShouldBeAssigned = 16;
const int Durability = 19;
const int MaxDurability = 20;
const int Price = 21;
const int MaxTorque = 22;
const int MaxSpeed = 23;
const int FuelConsumption = 24;
const int Control = 25;
const int Health = 26;
const int MaxHealth = 27;
const int Damage = 28;
const int FiringRate = 29;
const int FiringRange = 30;
const int Accuracy = 31;
const int ChargeSize = 34;
const int ReChargingTime = 35;
const int ShellsInPool = 36;
const int SlotNum = 41;
// The model: "ModelName" of the people and dummies, "ModelFile" of a scene
// node object.
const int ModelName = 44;
const int ModelFile = 44;
// "skin" of the people, "Skin" of a physic object.
const int skin = 45;
const int Skin = 45;
const int cfg = 46;
const int helloReplyNames = 47;
const int NpcType = 48;
const int Radius = 49;
const int LookingTimeOut = 52;
const int Active = 53;
const int PassageAddress = 54;
const int ExitLocation = 55;
const int PassageActive = 56;
const int targetName = 57;
const int hirerName = 58;
const int status = 59;
const int reward = 60;
const int MaxDefenders = 64;
const int OpenGateToPlayer = 65;
const int MaxAttackers = 66;
const int Probability = 67;
const int MinDistToPlayer = 70;
const int CriticalTeamDist = 71;
const int CriticalTeamTime = 72;
const int InfectionTeamPrototypeName = 73;
const int DropOutTimeOut = 74;
const int PlacePosition = 75;
const int PortPosition = 76;
const int PathsNames = 77;

}  // namespace PropertyIds
